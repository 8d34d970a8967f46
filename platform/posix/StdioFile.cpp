#include "platform/StdioFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileAttributes.h"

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

void CStdioFile::CommitTemporary() {
    if (m_calls.rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        DropTemporary();
        Raise(err, CFileException::genericException);
    }
    m_temporary.clear();
    // The rename reaches the disk with the folder.
    ziqiao::SyncFolder(ziqiao::FolderOf(m_path));
    if (m_targetFd) m_calls.close(m_targetFd.release());
}
