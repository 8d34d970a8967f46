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
#ifndef _WIN32
    // What a replacing file takes over from the old one: owner and group,
    // and each extended attribute (the ACL among them).
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;
    std::function<int(int fd, const char* name, const void* value, std::size_t size)> fsetxattr;
#endif
    std::function<Clock::time_point()> now;

    static SystemCalls Real();
};

}  // namespace ziqiao
