#include "platform/StdioFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

// The buffer comes first: once a temporary file is made, nothing may fail
// that would leave it behind.
CStdioFile::CStdioFile(const ByteString& path, unsigned flags, ziqiao::SystemCalls calls)
    : m_path(path),
      m_calls(std::move(calls)),
      m_writing((flags & modeWrite) != 0),
      m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
    const int access = m_writing ? O_WRONLY : O_RDONLY;
    const bool create = (flags & modeCreate) != 0;
    const bool replace = m_writing && create && (flags & modeReplace) != 0;
    // Never O_TRUNC here: the lock must be ours before anything is cut.
    // O_NONBLOCK: a FIFO must not hold the open until someone writes or
    // reads at its other end. A target to replace is not created here,
    // unless a link names it. A failure after the open closes the file as
    // the members go.
    const int common = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    m_fd.reset(::open(path.c_str(), access | (create && !replace ? O_CREAT : 0) | common, 0666));
    if (!m_fd && errno == ENOENT && replace) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            StartReplacing(-1);
            m_length = 0;
            return;
        }
        m_fd.reset(::open(path.c_str(), access | O_CREAT | common, 0666));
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
    if (replace && S_ISREG(st.st_mode))
        StartReplacing(m_fd.get());
    else if (m_writing && create && S_ISREG(st.st_mode) && st.st_size != 0 &&
             ::ftruncate(m_fd.get(), 0) != 0)
        Raise(errno, CFileException::accessDenied);
    m_length = S_ISREG(st.st_mode) ? (m_writing ? 0 : st.st_size) : -1;
}
