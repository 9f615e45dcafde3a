#pragma once

class QApplication;
class QString;

namespace window {

// Style, fonts and Qt's own Japanese translations, for the program and tests.
void setUpApplication(QApplication& app);

// The window on the data folder given (empty: the one chosen without), until
// it closes. When no display can be reached, prints noDisplay (a line, in the
// language the command line speaks) and returns 1. Returns the exit code.
int runWindow(int& argc, char* argv[], const QString& given, const char* noDisplay);

} // namespace window
