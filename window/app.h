#pragma once

class QApplication;

namespace window {

// Style, fonts and Qt's own Japanese translations, for the program and tests.
void setUpApplication(QApplication& app);

} // namespace window
