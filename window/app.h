#pragma once

class QApplication;
class QString;

namespace window {

// Style, fonts and Qt's own Japanese translations, for the program and tests.
void setUpApplication(QApplication& app);

// The window on the data folder given (empty: the one chosen without), until
// it closes. Returns the exit code.
int runWindow(int& argc, char* argv[], const QString& given);

} // namespace window
