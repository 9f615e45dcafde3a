// 登録 in a large か.txt, in a process of its own, for its peak memory: the
// real window lists the file, an entry is chosen, 新規 and a name are typed,
// and then the peak resident size is reset and 登録 clicked. The benchmark
// sets the peak during 登録 beside the size of the idle window just before.
//
// Usage: velunka_register_probe <data folder> <entry>

#include "bench/driver.h"
#include "bench/failure.h"
#include "bench/probe.h"
#include "store/rowfiles.h"
#include "window/app.h"
#include "window/layout.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <malloc.h>

int main(int argc, char* argv[])
{
    bench::armProbeAlarm(bench::kLargeProbeAlarmSeconds);
    QApplication app(argc, argv);
    bool entryOk = false;
    const int entry = argc == 3 ? QByteArray(argv[2]).toInt(&entryOk) : -1;
    if (!entryOk || entry < 0) {
        std::fprintf(stderr, "usage: velunka_register_probe <data folder> <entry>\n");
        return 2;
    }
    window::setUpApplication(app);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int ka = 1;
    const QString file = folder.filePath(store::rowFileName(ka));
    try {
        bench::WindowDriver window(folder);
        window.click(window::layout::kRowButtons[ka].name);
        const qsizetype listed = window.entries("List1").size();
        if (!window.select("List1", entry))
            bench::fail(QStringLiteral("entry %1 of List1 could not be selected").arg(entry));
        window.click("Command14");
        window.type("namae", QStringLiteral("馬謖"));
        const qint64 bytesBefore = QFileInfo(file).size();

        // The idle window: what the heap keeps of freed blocks goes back first,
        // or 登録 could reuse it unseen.
        malloc_trim(0);
        const long idleKib = bench::statusKib("VmRSS");
        if (!bench::resetPeakMemory())
            bench::fail(QStringLiteral("cannot reset the peak memory through /proc/self/clear_refs"));
        const double ms = window.click("Command15");
        const long peakKib = bench::statusKib("VmHWM");

        std::printf("idle_kib %ld\n", idleKib);
        std::printf("peak_kib %ld\n", peakKib);
        std::printf("register_ms %.2f\n", ms);
        // For the benchmark's check: the list and the file grew by one record.
        std::printf("List1 %lld -> %lld\n", static_cast<long long>(listed),
                    static_cast<long long>(window.entries("List1").size()));
        std::printf("bytes %lld -> %lld\n", static_cast<long long>(bytesBefore),
                    static_cast<long long>(QFileInfo(file).size()));
        for (const QString& shown : window.messages().shown)
            std::printf("shown %s\n", qPrintable(shown));
    } catch (const bench::Failure& failure) {
        std::fprintf(stderr, "velunka_register_probe: %s\n", qPrintable(failure.what));
        return 1;
    }
    return 0;
}
