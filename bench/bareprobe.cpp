// The baseline of the start-up probe: the same process with an empty
// QMainWindow of the program's size in place of the real window.
//
// Usage: velunka_bare_probe

#include "bench/probe.h"
#include "window/layout.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    bench::armProbeAlarm();
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Velunka"));
    w.resize(window::layout::kClientSize);
    w.show();
    if (!bench::waitUntilShown(w))
        return 1;
    bench::reportPeakMemory();
    return 0;
}
