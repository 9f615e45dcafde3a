#include "store/bothends.h"

#include <exception>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>

namespace store {

namespace {

// Starts a new thread on another processor than the calling thread's. Left
// to itself, the system may put it beside the calling thread, where it
// waits until that thread's turn is over, while a processor that has just
// been busy with another program stands idle.
void startElsewhere(std::thread& thread, const cpu_set_t* allowed)
{
    const int here = sched_getcpu();
    if (!allowed || here < 0)
        return;
    cpu_set_t others = *allowed;
    CPU_CLR(here, &others);
    if (CPU_COUNT(&others) > 0)
        pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
}

} // namespace

void fromBothEnds(int count, const std::function<void(int index, bool fromFront)>& work)
{
    std::mutex lock;
    int front = 0;    // the next from the front
    int back = count; // the last taken from the back
    std::exception_ptr thrown;
    const auto run = [&](int index, bool fromFront) {
        try {
            work(index, fromFront);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!thrown)
                thrown = std::current_exception();
        }
    };
    const auto take = [&](bool fromFront) {
        for (;;) {
            int index = 0;
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (front >= back)
                    return;
                index = fromFront ? front++ : --back;
            }
            run(index, fromFront);
        }
    };
    // The processors the helper may run on; it reads them until it is joined.
    cpu_set_t allowed;
    bool known = false;
    // The helper is given the last one as it is made, however late it
    // starts; then it takes what is left from the back.
    std::thread helper;
    if (count > 1 && std::thread::hardware_concurrency() > 1) {
        back = count - 1;
        known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
        try {
            helper = std::thread([&, last = back] {
                run(last, false);
                // Free again to go wherever the system puts it.
                if (known)
                    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
                take(false);
            });
            startElsewhere(helper, known ? &allowed : nullptr);
        } catch (const std::system_error&) {
            back = count; // no thread to be had: the calling thread does them all
        }
    }
    take(true);
    if (helper.joinable())
        helper.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace store
