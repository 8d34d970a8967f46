/*
 * Fills the table of calls with thin wrappers over the system's own. Results and errno pass
 * through unchanged, so short writes and EINTR are left to the caller, as WriteAll handles them.
 */
#include "platform/SystemCalls.h"

#include <sys/xattr.h>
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
    calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    calls.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size) {
        // Flags of 0 create the attribute or replace one of the same name.
        return ::fsetxattr(fd, name, value, size, 0);
    };
    calls.now = [] { return Clock::now(); };
    return calls;
}

}  // namespace ziqiao
