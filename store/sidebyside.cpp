#include "store/sidebyside.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace store {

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
    // The helper is given the last one as it is made, however late it
    // starts; then it takes what is left from the back.
    std::thread helper;
    if (count > 1 && std::thread::hardware_concurrency() > 1) {
        back = count - 1;
        try {
            helper = std::thread([&, last = back] {
                run(last, false);
                take(false);
            });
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
