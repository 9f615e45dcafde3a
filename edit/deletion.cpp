// 削除.

#include "window/mainwindow.h"

namespace window {

void MainWindow::onCommand13Clicked() {}

} // namespace window
