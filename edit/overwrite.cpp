// 上書.

#include "window/mainwindow.h"

namespace window {

void MainWindow::onCommand1Clicked() {}

} // namespace window
