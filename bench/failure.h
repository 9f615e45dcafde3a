#pragma once

#include <QString>

namespace bench {

// A benchmark that cannot go on (a file it cannot write, a probe that fails).
// Thrown rather than exiting on the spot, so that the temporary folder and
// its 200 MiB of row files are removed on the way out.
struct Failure
{
    QString what;
};

[[noreturn]] inline void fail(const QString& what)
{
    throw Failure{what};
}

} // namespace bench
