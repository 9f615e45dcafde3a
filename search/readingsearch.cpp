// The reading search (mode 1).

#include "window/mainwindow.h"

namespace window {

void MainWindow::readingSearch() {}

} // namespace window
