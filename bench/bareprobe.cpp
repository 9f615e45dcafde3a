// The baseline of the start-up probe: the same process with an empty
// QMainWindow of the program's size in place of the real window.
//
// Built a second time as velunka_label_probe (VELUNKA_LABEL_PROBE): the same
// window with one label of Japanese text in the program's Gothic font, the
// least a window that shows Japanese text costs. The benchmark prints it for
// reference, beside the real figures.
//
// Usage: velunka_bare_probe | velunka_label_probe

#include "bench/probe.h"
#include "window/layout.h"

#include <QApplication>
#include <QMainWindow>

#ifdef VELUNKA_LABEL_PROBE
#include "window/app.h"
#include "window/fonts.h"

#include <QLabel>
#endif

int main(int argc, char* argv[])
{
    bench::armProbeAlarm();
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Velunka"));
    w.resize(window::layout::kClientSize);
#ifdef VELUNKA_LABEL_PROBE
    window::setUpApplication(app);
    auto* label = new QLabel(QStringLiteral("人物一覧"), &w);
    label->setFont(window::windowFont(window::kGothic, 9));
    label->move(10, 10);
#endif
    w.show();
    if (!bench::waitUntilShown(w))
        return 1;
    bench::reportPeakMemory();
    return 0;
}
