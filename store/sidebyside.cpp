#include "store/sidebyside.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace store {

void sideBySide(int count, const std::function<void(int)>& work)
{
    std::atomic<int> next{0};
    std::mutex lock;
    std::exception_ptr thrown;
    const auto take = [&] {
        for (int i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!thrown)
                    thrown = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int k = 1; k < std::min(processors, count); ++k) {
        try {
            helpers.emplace_back(take);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those there are do it all
        }
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace store
