#include "window/app.h"
#include "window/mainwindow.h"
#include "window/messages.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    window::setUpApplication(app);
    window::MainWindow w(QDir::current(), std::make_unique<window::MessageBoxes>());
    w.show();
    return app.exec();
}
