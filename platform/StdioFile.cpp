#include "platform/StdioFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileAttributes.h"

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

// Closes `fd` keeping errno, for failures that happen after open.
void CloseQuietly(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}
}  // namespace

void CStdioFile::Raise(int err, CFileException::Cause fallbackCause) const {
    CFileException::Cause cause = CFileException::ErrnoToCause(err, m_path);
    if (cause == CFileException::none || cause == CFileException::genericException)
        cause = fallbackCause;
    throw CFileException(cause, err, m_path);
}

CStdioFile::CStdioFile(const ByteString& path, unsigned flags)
    : m_path(path), m_writing((flags & modeWrite) != 0) {
    const int access = m_writing ? O_WRONLY : O_RDONLY;
    const bool create = (flags & modeCreate) != 0;
    struct stat link {};
    const bool replace = m_writing && create && (flags & modeReplace) != 0 &&
                         !(::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    // Never O_TRUNC here: the lock must be ours before anything is cut.
    // O_NONBLOCK: a FIFO must not hold the open until someone writes or
    // reads at its other end. A target to replace is not created here.
    m_fd = ::open(path.c_str(),
                  access | (create && !replace ? O_CREAT : 0) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                  0666);
    if (m_fd < 0 && errno == ENOENT && replace) {
        if (!StartReplacing({}, false)) Raise(ENOENT, CFileException::genericException);
        m_length = 0;
        m_buffer = std::make_unique<unsigned char[]>(kBufferSize);
        return;
    }
    if (m_fd < 0) {
        // A FIFO without a reader, or a socket, cannot be opened for writing.
        struct stat st {};
        if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
            Raise(EACCES, CFileException::accessDenied);
        Raise(errno, CFileException::genericException);
    }

    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::genericException);
    }
    if (S_ISDIR(st.st_mode)) {
        CloseQuietly(m_fd);
        Raise(EISDIR, CFileException::accessDenied);
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        CloseQuietly(m_fd);
        Raise(EACCES, CFileException::accessDenied);
    }
    // From here on a device blocks as it always did.
    if (::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::genericException);
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::sharingViolation);
    }
    if (replace && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        m_targetFd = m_fd;
        m_fd = -1;
        if (!StartReplacing(st, true)) {
            m_fd = m_targetFd;
            m_targetFd = -1;
        }
    }
    if (m_targetFd < 0 && m_writing && create && S_ISREG(st.st_mode) && st.st_size != 0 &&
        ::ftruncate(m_fd, 0) != 0) {
        CloseQuietly(m_fd);
        Raise(errno, CFileException::accessDenied);
    }
    m_length = S_ISREG(st.st_mode) ? (m_writing ? 0 : st.st_size) : -1;
    m_buffer = std::make_unique<unsigned char[]>(kBufferSize);
}

bool CStdioFile::StartReplacing(const struct stat& st, bool exists) {
    ByteString pattern = ziqiao::FolderOf(m_path) + "/.ziqiao-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A folder that takes no new file: the file itself may still be written.
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) return false;
        if (m_targetFd >= 0) CloseQuietly(m_targetFd);
        m_targetFd = -1;
        Raise(err, CFileException::genericException);
    }
    m_fd = fd;
    m_temporary = std::move(pattern);
    if (!exists) {
        if (::fchmod(fd, ziqiao::NewFileMode()) == 0) return true;
        const int err = errno;
        DropTemporary();
        Raise(err, CFileException::genericException);
    }
    // Who may use the file stays as it was, or the file is not replaced:
    // owner and group (only root may give a file away), mode, attributes.
    const bool kept =
        (::fchown(fd, st.st_uid, st.st_gid) == 0 ||
         (st.st_uid == ::geteuid() && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0)) &&
        ::fchmod(fd, st.st_mode & 07777) == 0 && ziqiao::CopyExtendedAttributes(m_path, fd) == 0;
    if (kept) return true;
    DropTemporary();
    return false;
}

void CStdioFile::DropTemporary() {
    if (m_fd >= 0) CloseQuietly(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) {
        const int saved = errno;
        ::unlink(m_temporary.c_str());
        errno = saved;
        m_temporary.clear();
    }
}

CStdioFile::~CStdioFile() {
    if (!m_temporary.empty()) {
        // Never finished: the target stays as it was.
        DropTemporary();
    } else if (m_fd >= 0) {
        try {
            Flush();
        } catch (const CFileException&) {
            // Unwinding already: the failure that brought us here is the one reported.
        }
        ::close(m_fd);
    }
    if (m_targetFd >= 0) ::close(m_targetFd);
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
    if (!m_temporary.empty()) {
        // All written, on disk and closed before it takes the target's place.
        Flush();
        if (::fsync(m_fd) != 0) {
            const int err = errno;
            DropTemporary();
            Raise(err, CFileException::diskFull);
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            const int err = errno;
            DropTemporary();
            Raise(err, CFileException::diskFull);
        }
        if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
            const int err = errno;
            DropTemporary();
            Raise(err, CFileException::genericException);
        }
        m_temporary.clear();
        // The rename reaches the disk with the folder.
        ziqiao::SyncFolder(ziqiao::FolderOf(m_path));
        if (m_targetFd >= 0) ::close(m_targetFd);
        m_targetFd = -1;
        return;
    }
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
