#include "cli/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/InterruptCleanup.h"
#include "cli/LinkResolution.h"
#include "platform/Exceptions.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {

ReplacingFile::ReplacingFile(const SystemCalls& calls, ByteString target, bool lockTarget,
                             bool writeInto)
    : m_calls(calls), m_name(std::move(target)) {
    // Where a link points, so that the link itself survives the rename.
    ResolvedPath resolved = ResolveLinks(m_name);
    if (resolved.error != 0) Raise(resolved.error);
    m_noFollow = resolved.NoFollow();
    m_target = std::move(resolved.path);
    if (lockTarget) {
        m_targetLock.reset(::open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | m_noFollow));
        if (m_targetLock && ::flock(m_targetLock.get(), LOCK_EX | LOCK_NB) != 0) Raise(errno);
    }
    ByteString pattern = FolderOf(m_target) + "/.ziqiao-XXXXXX";
    m_temporary.fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_temporary.fd) Raise(errno);
    m_temporary.path = std::move(pattern);
    const int fd = m_temporary.fd.get();
    AddPendingTemporary(m_temporary.path.c_str());

    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        m_otherLinks = st.st_nlink > 1 ? st.st_nlink - 1 : 0;
        m_writeInto = writeInto;
        // Only root may give a file away; anyone else keeps it as their own,
        // and keeps its group where they belong to it.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0) Raise(errno);
        // After the mode: an access ACL sets the group bits to its mask.
        if (const int err = CopyExtendedAttributes(m_target, fd); err != 0) Raise(err);
    } else if (::fchmod(fd, NewFileMode()) != 0) {
        Raise(errno);
    }
}

ReplacingFile::Temporary::~Temporary() {
    // Still open: Commit never got as far as closing.
    fd.reset();
    if (!path.empty()) {
        ::unlink(path.c_str());
        RemovePendingTemporary(path.c_str());
    }
}

void ReplacingFile::WriteInto() {
    const UniqueFd target(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | m_noFollow));
    if (!target) Raise(errno);
    const int fd = target.get();
    std::vector<unsigned char> buffer(256 * 1024);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(m_temporary.fd.get(), buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Raise(errno);
        if (n == 0) break;
        WriteOrRaise(m_calls, fd, {buffer.data(), static_cast<std::size_t>(n)}, m_name);
        at += n;
    }
    if (::ftruncate(fd, at) != 0 || (m_sync && m_calls.fsync(fd) != 0)) Raise(errno);
    // The temporary file goes with this object.
}

}  // namespace ziqiao::cli
