/*
 * Asks /proc for the running program's path, falling back on argv0.
 */
#include <unistd.h>

#include "platform/ExecutablePath.h"

namespace ziqiao {

ByteString ExecutablePath(const char* argv0) {
    ByteString path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return argv0 != nullptr ? ByteString(argv0) : ByteString();
        // readlink cuts silently, so a full buffer may hold a cut path: 4096 of 4096 bytes tries
        // again with 8192.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace ziqiao
