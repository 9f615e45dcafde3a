#pragma once

#include <csignal>
#include <unistd.h>

// Ends the test with a message if a call waits for ever (a FIFO opened for
// blocking I/O, say), so that a hang fails loudly and soon instead of
// holding up the run until its timeout.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds)
    {
        std::signal(SIGALRM, [](int) {
            static const char message[] = "FAIL: a call waited for ever (watchdog)\n";
            if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) {
                // the exit status tells it all the same
            }
            ::_exit(3);
        });
        ::alarm(seconds);
    }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};
