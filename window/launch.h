#pragma once

#include <QString>

#include <optional>

namespace window {

// Freed arrays are kept for the next rather than handed back to the system.
void keepFreedMemory();

// Reads the command line, then prints help or the version, or runs a command
// without a display, and returns the exit code. Where the command line asks
// for the window, returns nothing, with the data folder it names (empty for
// none) in *windowFolder: the caller opens it.
std::optional<int> runCommand(int& argc, char* argv[], QString* windowFolder);

} // namespace window
