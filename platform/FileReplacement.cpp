#include "platform/FileReplacement.h"

#include <cerrno>

#include "platform/FileAttributes.h"

// The steps every system takes alike; each backend makes the temporary,
// carries over what the target has, writes into it and names it.
namespace ziqiao {

FileReplacement::~FileReplacement() { Drop(); }

void FileReplacement::Drop() {
    m_fd.reset();
    if (!m_temporary.empty()) {
        const int saved = errno;
        RemoveNamed(m_temporary);
        Named(false);
        errno = saved;
        m_temporary.clear();
    }
}

int FileReplacement::Fail(int err) {
    Drop();
    return err;
}

int FileReplacement::Finish(bool sync) {
    if (m_finished) return 0;
    if (!m_into) {
        if (const int err = RestoreMode(); err != 0) return Fail(err);
    }
    if (sync && m_calls.fsync(m_fd.get()) != 0) return Fail(errno);
    if (m_into) {
        const int err = WriteInto();
        Drop();
        m_finished = err == 0;
        return err;
    }
    m_newIdentity = IdentityOf(m_fd.get());
    // An unnamed file stays open until it gets its name.
    if (!m_unnamed && m_calls.close(m_fd.release()) != 0) return Fail(errno);
    m_finished = true;
    return 0;
}

int FileReplacement::Place(bool sync) {
    if (!m_finished) return EINVAL;
    if (m_into) return 0;
    if (Look(m_target) != m_seen) return Fail(kTargetChanged);
    if (const int err = GiveName(); err != 0) return Fail(err);
    if (m_calls.rename(m_temporary.c_str(), m_target.c_str()) != 0) return Fail(errno);
    Named(false);
    m_temporary.clear();
    // The rename reaches the disk with the folder; the new contents are in
    // place already, so a failure here changes nothing for the user.
    if (sync) SyncFolder(FolderOf(m_target));
    return 0;
}

}  // namespace ziqiao
