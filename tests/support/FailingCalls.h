#pragma once

#include <cerrno>
#include <string_view>

#include "platform/SystemCalls.h"

namespace ziqiao::testing {

// The real calls, with the one named failing with `err` every time: "write",
// "fsync", "rename", or "close" (which closes first, as on a full network
// file system: the descriptor is gone, the data may not have arrived).
inline SystemCalls FailingCall(std::string_view call, int err) {
    SystemCalls calls = SystemCalls::Real();
    const auto fail = [err] {
        errno = err;
        return -1;
    };
    if (call == "write")
        calls.write = [fail](int, const void*, std::size_t) -> ssize_t { return fail(); };
    if (call == "fsync") calls.fsync = [fail](int) { return fail(); };
    if (call == "close")
        calls.close = [fail, real = calls.close](int fd) {
            real(fd);
            return fail();
        };
    if (call == "rename") calls.rename = [fail](const char*, const char*) { return fail(); };
    return calls;
}

}  // namespace ziqiao::testing
