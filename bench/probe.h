#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace bench {

// The start-up probes must never hang a benchmark run: a probe that is still
// alive after this many seconds is ended by SIGALRM.
constexpr unsigned kProbeAlarmSeconds = 60;

inline void armProbeAlarm()
{
    alarm(kProbeAlarmSeconds);
}

// Runs the event loop until the window is exposed and its first paint has
// gone out; false when that did not happen within ten seconds.
inline bool waitUntilShown(QWidget& widget)
{
    const QDeadlineTimer deadline(10000);
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return true;
}

// Prints the peak resident size of this process image for the benchmark to
// read. It has to come from here: ru_maxrss as wait4() returns it also counts
// the memory of the benchmark that spawned the process, which Linux carries
// over exec.
inline void reportPeakMemory()
{
    long kib = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                kib = std::strtol(line + 6, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
    }
    std::printf("peak_kib %ld\n", kib);
}

} // namespace bench
