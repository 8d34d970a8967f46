#include "StdioFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

// Closes `fd` keeping errno, for failures that happen after open.
void CloseQuietly(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}
}  // namespace

void CStdioFile::Raise(int err, int fallbackCause) const {
    int cause = CFileException::ErrnoToCause(err, m_path);
    if (cause == CFileException::none || cause == CFileException::genericException)
        cause = fallbackCause;
    throw CFileException(cause, err, m_path);
}

CStdioFile::CStdioFile(const ByteString& path, unsigned flags)
    : m_path(path), m_writing((flags & modeWrite) != 0) {
    const int access = m_writing ? O_WRONLY : O_RDONLY;
    const int create = (flags & modeCreate) != 0 ? O_CREAT : 0;
    // Never O_TRUNC here: the lock must be ours before anything is cut.
    m_fd = ::open(path.c_str(), access | create | O_CLOEXEC | O_NOCTTY, 0666);
    if (m_fd < 0) Raise(errno, CFileException::genericException);

    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::genericException);
    }
    if (S_ISDIR(st.st_mode)) {
        CloseQuietly(m_fd);
        Raise(EISDIR, CFileException::accessDenied);
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::sharingViolation);
    }
    if (m_writing && (flags & modeCreate) != 0 && S_ISREG(st.st_mode) && st.st_size != 0 &&
        ::ftruncate(m_fd, 0) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::accessDenied);
    }
    m_length = S_ISREG(st.st_mode) ? (m_writing ? 0 : st.st_size) : -1;
    m_buffer = std::make_unique<unsigned char[]>(kBufferSize);
}

CStdioFile::~CStdioFile() {
    if (m_fd < 0) return;
    try {
        Flush();
    } catch (const CFileException&) {
        // Unwinding already: the failure that brought us here is the one reported.
    }
    ::close(m_fd);
}

std::size_t CStdioFile::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_begin == m_end) {
            // A large request goes straight to the file, past the buffer.
            if (count - done >= kBufferSize) {
                const ssize_t n = ::read(m_fd, out + done, count - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw CFileException(CFileException::genericException, errno, m_path);
                }
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
                continue;
            }
            const ssize_t n = ::read(m_fd, m_buffer.get(), kBufferSize);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw CFileException(CFileException::genericException, errno, m_path);
            }
            if (n == 0) break;
            m_begin = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(count - done, m_end - m_begin);
        std::memcpy(out + done, m_buffer.get() + m_begin, take);
        m_begin += take;
        done += take;
    }
    return done;
}

namespace {
// Writes all of [data, data + count) or returns the errno of the failure.
int WriteAll(int fd, const unsigned char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}
}  // namespace

void CStdioFile::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (m_end + count <= kBufferSize) {
        std::memcpy(m_buffer.get() + m_end, in, count);
        m_end += count;
        return;
    }
    Flush();
    if (const int err = WriteAll(m_fd, in, count); err != 0)
        Raise(err, CFileException::genericException);
}

void CStdioFile::Flush() {
    if (!m_writing || m_end == 0) return;
    const std::size_t waiting = m_end;
    m_end = 0;
    if (const int err = WriteAll(m_fd, m_buffer.get(), waiting); err != 0)
        Raise(err, CFileException::diskFull);
}

void CStdioFile::Close() {
    if (m_fd < 0) return;
    const int fd = m_fd;
    try {
        Flush();
    } catch (...) {
        m_fd = -1;
        ::close(fd);
        throw;
    }
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) Raise(errno, CFileException::diskFull);
}
