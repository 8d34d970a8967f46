/*
 * Builds the call table from plain forwarding lambdas: results and errno pass through unchanged,
 * so short counts and EINTR are left to the caller.
 */
#include "platform/SystemCalls.h"

#include <unistd.h>

#include <cstdio>

namespace ziqiao {

SystemCalls SystemCalls::Real() {
    SystemCalls calls;
    calls.read = [](int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); };
    calls.write = [](int fd, const void* buffer, std::size_t count) {
        return ::write(fd, buffer, count);
    };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.syncfs = [](int fd) { return ::syncfs(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.rename = [](const char* from, const char* to) { return std::rename(from, to); };
    // This clock is steady: differences between readings do not jump when the wall clock is set.
    calls.now = [] { return Clock::now(); };
    return calls;
}

}  // namespace ziqiao
