#include "platform/StdioFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileAttributes.h"
#include "platform/WriteAll.h"

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}  // namespace

void CStdioFile::Raise(int err, CFileException::Cause fallbackCause) const {
    CFileException::Cause cause = CFileException::ErrnoToCause(err, m_path);
    if (cause == CFileException::none || cause == CFileException::genericException)
        cause = fallbackCause;
    throw CFileException(cause, err, m_path);
}

// The buffer comes first: once a temporary file is made, nothing may fail
// that would leave it behind.
CStdioFile::CStdioFile(const ByteString& path, unsigned flags, ziqiao::SystemCalls calls)
    : m_path(path),
      m_calls(std::move(calls)),
      m_writing((flags & modeWrite) != 0),
      m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
    const int access = m_writing ? O_WRONLY : O_RDONLY;
    const bool create = (flags & modeCreate) != 0;
    struct stat link {};
    const bool replace = m_writing && create && (flags & modeReplace) != 0 &&
                         !(::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    // Never O_TRUNC here: the lock must be ours before anything is cut.
    // O_NONBLOCK: a FIFO must not hold the open until someone writes or
    // reads at its other end. A target to replace is not created here.
    // A failure after the open closes the file as the members go.
    m_fd.reset(::open(
        path.c_str(),
        access | (create && !replace ? O_CREAT : 0) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
    if (!m_fd && errno == ENOENT && replace) {
        if (!StartReplacing({}, false)) Raise(ENOENT, CFileException::genericException);
        m_length = 0;
        return;
    }
    if (!m_fd) {
        // A FIFO without a reader, or a socket, cannot be opened for writing.
        struct stat st {};
        if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
            Raise(EACCES, CFileException::accessDenied);
        Raise(errno, CFileException::genericException);
    }

    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0) Raise(errno, CFileException::genericException);
    if (S_ISDIR(st.st_mode)) Raise(EISDIR, CFileException::accessDenied);
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) Raise(EACCES, CFileException::accessDenied);
    // From here on a device blocks as it always did.
    if (::fcntl(m_fd.get(), F_SETFL, ::fcntl(m_fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        Raise(errno, CFileException::genericException);
    if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) Raise(errno, CFileException::sharingViolation);
    if (replace && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        m_targetFd = std::move(m_fd);
        if (!StartReplacing(st, true)) m_fd = std::move(m_targetFd);
    }
    if (!m_targetFd && m_writing && create && S_ISREG(st.st_mode) && st.st_size != 0 &&
        ::ftruncate(m_fd.get(), 0) != 0)
        Raise(errno, CFileException::accessDenied);
    m_length = S_ISREG(st.st_mode) ? (m_writing ? 0 : st.st_size) : -1;
}

bool CStdioFile::StartReplacing(const struct stat& st, bool exists) {
    ByteString pattern = ziqiao::FolderOf(m_path) + "/.ziqiao-XXXXXX";
    m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd) {
        const int err = errno;
        // A folder that takes no new file: the file itself may still be written.
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) return false;
        Raise(err, CFileException::genericException);
    }
    m_temporary = std::move(pattern);
    const int fd = m_fd.get();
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
    m_fd.reset();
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
    } else if (m_fd) {
        try {
            Flush();
        } catch (const CFileException&) {
            // Unwinding already: the failure that brought us here is the one reported.
        }
        m_calls.close(m_fd.release());
    }
    if (m_targetFd) m_calls.close(m_targetFd.release());
}

std::size_t CStdioFile::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_begin == m_end) {
            // A large request goes straight to the file, past the buffer.
            if (count - done >= kBufferSize) {
                const ssize_t n = m_calls.read(m_fd.get(), out + done, count - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw CFileException(CFileException::genericException, errno, m_path);
                }
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
                continue;
            }
            const ssize_t n = m_calls.read(m_fd.get(), m_buffer.get(), kBufferSize);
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

void CStdioFile::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (m_end + count <= kBufferSize) {
        std::memcpy(m_buffer.get() + m_end, in, count);
        m_end += count;
        return;
    }
    Flush();
    if (const int err = ziqiao::WriteAll(m_fd.get(), {in, count}, m_calls.write); err != 0)
        Raise(err, CFileException::genericException);
}

void CStdioFile::Flush() {
    if (!m_writing || m_end == 0) return;
    const std::size_t waiting = m_end;
    m_end = 0;
    if (const int err = ziqiao::WriteAll(m_fd.get(), {m_buffer.get(), waiting}, m_calls.write);
        err != 0)
        Raise(err, CFileException::diskFull);
}

void CStdioFile::Close() {
    if (!m_fd) return;
    if (!m_temporary.empty()) {
        // All written, on disk and closed before it takes the target's place.
        Flush();
        if (m_calls.fsync(m_fd.get()) != 0) {
            const int err = errno;
            DropTemporary();
            Raise(err, CFileException::diskFull);
        }
        if (m_calls.close(m_fd.release()) != 0 && errno != EINTR) {
            const int err = errno;
            DropTemporary();
            Raise(err, CFileException::diskFull);
        }
        if (m_calls.rename(m_temporary.c_str(), m_path.c_str()) != 0) {
            const int err = errno;
            DropTemporary();
            Raise(err, CFileException::genericException);
        }
        m_temporary.clear();
        // The rename reaches the disk with the folder.
        ziqiao::SyncFolder(ziqiao::FolderOf(m_path));
        if (m_targetFd) m_calls.close(m_targetFd.release());
        return;
    }
    try {
        Flush();
    } catch (...) {
        m_calls.close(m_fd.release());
        throw;
    }
    if (m_calls.close(m_fd.release()) != 0 && errno != EINTR)
        Raise(errno, CFileException::diskFull);
}
