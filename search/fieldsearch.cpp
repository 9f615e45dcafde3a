// The search modes, the search button and the field search.

#include "window/mainwindow.h"

namespace window {

void MainWindow::onSearchMode(int kop)
{
    m_kop = kop;
}

void MainWindow::onCommand12Clicked() {}

void MainWindow::fieldSearch() {}

} // namespace window
