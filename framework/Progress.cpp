#include "framework/Progress.h"

namespace ziqiao {

std::thread StartRun(const std::function<void()>& work, std::exception_ptr& failure,
                     std::atomic<bool>& ended, std::function<void()> wake) {
    // work, failure and ended are captured by reference and must outlive the thread; wake is moved
    // in.
    return std::thread([&work, &failure, &ended, wake = std::move(wake)] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Set after failure is stored, so a thread that sees ended may read failure.
        ended = true;
        wake();
    });
}

}  // namespace ziqiao
