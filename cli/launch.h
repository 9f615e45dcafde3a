#pragma once

namespace cli {

// The whole program: reads the command line, then prints help or the version,
// runs a command without a display, or opens the window on the data folder.
// Returns the exit code.
int run(int& argc, char* argv[]);

} // namespace cli
