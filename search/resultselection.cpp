// Opening a search result.

#include "window/mainwindow.h"

namespace window {

void MainWindow::onList2Selected() {}

} // namespace window
