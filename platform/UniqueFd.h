#pragma once

#include <unistd.h>

namespace ziqiao::cli {

// Owns an open descriptor, or borrows one (standard input) without closing it.
class UniqueFd {
public:
    UniqueFd() = default;
    UniqueFd(int fd, bool owned) : m_fd(fd), m_owned(owned) {}
    ~UniqueFd() {
        if (m_owned && m_fd >= 0) ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd), m_owned(other.m_owned) {
        other.m_fd = -1;
        other.m_owned = false;
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (m_owned && m_fd >= 0) ::close(m_fd);
            m_fd = other.m_fd;
            m_owned = other.m_owned;
            other.m_fd = -1;
            other.m_owned = false;
        }
        return *this;
    }

    int get() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_owned = false;
};

}  // namespace ziqiao::cli
