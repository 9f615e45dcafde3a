// 新規 and 登録.

#include "window/mainwindow.h"

namespace window {

void MainWindow::onCommand14Clicked() {}

void MainWindow::onCommand15Clicked() {}

} // namespace window
