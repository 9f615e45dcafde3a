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
// The register probe reads and writes a row file of some 600 MB, twice over.
constexpr unsigned kLargeProbeAlarmSeconds = 300;

inline void armProbeAlarm(unsigned seconds = kProbeAlarmSeconds)
{
    alarm(seconds);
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

// A size in KiB from /proc/self/status ("VmRSS", "VmHWM"); -1 when missing.
inline long statusKib(const char* key)
{
    long kib = -1;
    const size_t keyLength = std::strlen(key);
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
                kib = std::strtol(line + keyLength + 1, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
    }
    return kib;
}

// Makes the peak resident size (VmHWM) start again from the present size, so
// that the next peak is that of what follows; false when Linux refused.
inline bool resetPeakMemory()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

// Prints the peak resident size of this process image for the benchmark to
// read. It has to come from here: ru_maxrss as wait4() returns it also counts
// the memory of the benchmark that spawned the process, which Linux carries
// over exec.
inline void reportPeakMemory()
{
    std::printf("peak_kib %ld\n", statusKib("VmHWM"));
}

} // namespace bench
