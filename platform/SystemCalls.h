#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace ziqiao {

// The system calls through which the program reads, writes and replaces
// files, and its clock: the real ones, or stand-ins that fail on cue.
struct SystemCalls {
    using Clock = std::chrono::steady_clock;

    std::function<ssize_t(int fd, void* buffer, std::size_t count)> read;
    std::function<ssize_t(int fd, const void* buffer, std::size_t count)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> syncfs;  // the whole file system that holds fd
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<Clock::time_point()> now;

    static SystemCalls Real();
};

}  // namespace ziqiao
