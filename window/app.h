#pragma once

class QApplication;

namespace window {

// Style, fonts and Qt's own Japanese translations, for the program and tests.
void setUpApplication(QApplication& app);

// The whole program: reads the command line, then prints help or the version,
// runs export or import without a display, or opens the window on the data
// folder. Returns the exit code.
int run(int& argc, char* argv[]);

} // namespace window
