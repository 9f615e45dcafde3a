#pragma once

namespace window {

// Freed arrays are kept for the next rather than handed back to the system.
void keepFreedMemory();

// The whole program: reads the command line, then prints help or the version,
// runs a command without a display, or opens the window on the data folder.
// Returns the exit code.
int run(int& argc, char* argv[]);

} // namespace window
