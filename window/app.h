#pragma once

class QApplication;

namespace window {

// Style, fonts and Qt's own Japanese translations, for the program and tests.
void setUpApplication(QApplication& app);

// The window on the data folder the command line names, until it closes.
// Returns the exit code.
int runWindow(int& argc, char* argv[]);

} // namespace window
