#pragma once

#include <QByteArray>
#include <QList>

namespace bench {

// One finished child process, timed from spawn to reaping.
struct ProcessRun
{
    bool started = false;
    bool exited = false; // ended by exit(), not by a signal
    int exitCode = -1;
    double wallMs = 0;
};

// Runs argv[0] (searched in PATH) with the environment of this process plus
// the given NAME=value entries. Its standard input is /dev/null; its standard
// output and error go to the given files (or /dev/null and our own error).
// No shell stands between: the time is the program's alone.
ProcessRun runProcess(const QList<QByteArray>& argv, const QList<QByteArray>& environment = {},
                      const QByteArray& stdoutPath = {}, const QByteArray& stderrPath = {});

} // namespace bench
