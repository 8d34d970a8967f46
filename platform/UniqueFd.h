#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ziqiao {

// Owns an open descriptor and closes it when it goes. Closing keeps errno,
// so a failure after the open is still reported as itself. A close whose
// result matters is the caller's: release() the descriptor and close it.
class UniqueFd {
public:
    UniqueFd() = default;
    // Takes `fd`, or nothing when it is negative (a failed open).
    explicit UniqueFd(int fd) noexcept : m_fd(fd < 0 ? -1 : fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }

    // The descriptor, no longer owned.
    int release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the one held, and takes `fd`.
    void reset(int fd = -1) noexcept {
        if (m_fd >= 0 && m_fd != fd) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd < 0 ? -1 : fd;
    }

private:
    int m_fd = -1;
};

}  // namespace ziqiao
