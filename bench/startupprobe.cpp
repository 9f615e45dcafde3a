// Starts the real window on the row files of a folder, waits until it is
// shown, and ends. The benchmark times this whole process against the bare
// probe, and reads its peak memory.
//
// Usage: velunka_startup_probe <data folder>

#include "bench/probe.h"
#include "core/cardfile.h"
#include "window/app.h"
#include "window/mainwindow.h"
#include "window/messages.h"

#include <QApplication>
#include <QDir>
#include <QListView>

#include <cstdio>

int main(int argc, char* argv[])
{
    bench::armProbeAlarm();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velunka_startup_probe <data folder>\n");
        return 2;
    }
    window::setUpApplication(app);
    window::MainWindow w(std::make_unique<core::CardFile>(QDir(QString::fromLocal8Bit(argv[1]))),
                         std::make_unique<window::MessageBoxes>());
    w.show();
    if (!bench::waitUntilShown(w))
        return 1;
    // The list's size, so the benchmark can tell start-up read the file.
    const auto* list1 = w.findChild<QListView*>(QStringLiteral("List1"));
    std::printf("List1 %d\n", list1 && list1->model() ? list1->model()->rowCount() : -1);
    bench::reportPeakMemory();
    return 0;
}
