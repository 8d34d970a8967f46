#include "cli/ReplacingFile.h"

#include <cerrno>

#include "cli/InterruptCleanup.h"
#include "cli/System.h"
#include "platform/Exceptions.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {

void ReplacingFile::Write(std::span<const unsigned char> bytes) {
    WriteOrRaise(m_calls, m_temporary.fd.get(), bytes, m_name);
}

void ReplacingFile::Commit() {
    Close(m_sync);
    if (m_writeInto) return;
    Rename();
    // The rename itself reaches the disk with the folder; the new contents
    // are in place already, so a failure here changes nothing for the user.
    if (!m_sync) return;
    SyncFolder(FolderOf(m_target));
}

void ReplacingFile::Close(bool sync) {
    if (sync && m_calls.fsync(m_temporary.fd.get()) != 0) Raise(errno);
    if (m_writeInto) return WriteInto();
    m_newIdentity = IdentityOfAnyFile(m_temporary.fd.get());
    if (m_calls.close(m_temporary.fd.release()) != 0) Raise(errno);
}

void ReplacingFile::Rename() {
    if (HoldBlocksRename()) {
        m_targetLock.reset();
        m_heldInput.reset();
    }
    if (m_calls.rename(m_temporary.path.c_str(), m_target.c_str()) != 0) Raise(errno);
    RemovePendingTemporary(m_temporary.path.c_str());
    m_temporary.path.clear();
}

void ReplacingFile::Raise(int err) const {
    throw CFileException(CFileException::ErrnoToCause(err, m_name), err, m_name);
}

}  // namespace ziqiao::cli
