#include "window/app.h"
#include "window/mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    window::setUpApplication(app);
    window::MainWindow w(QDir::current());
    w.show();
    return app.exec();
}
