#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <span>

namespace ziqiao {

// Writes all of `bytes` to `fd` through `write` (the system's own, or a
// stand-in of its shape), resuming after short writes and signals. Gives 0,
// or the errno of the failure; ENOSPC for a device that takes no more
// without saying why.
template <class Write>
int WriteAll(int fd, std::span<const unsigned char> bytes, Write&& write) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return 0;
}

inline int WriteAll(int fd, std::span<const unsigned char> bytes) {
    // At most 1 GiB a call: Windows counts a write in an unsigned int.
    return WriteAll(fd, bytes, [](int to, const void* data, std::size_t count) {
        return ::write(to, data, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
    });
}

}  // namespace ziqiao
