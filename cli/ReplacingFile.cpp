/*
 * Writes a file's new content through a FileReplacement and puts it in the target's place on
 * Commit, or writes into the target itself when asked to. The constructor resolves links, takes
 * the lock if wanted and starts the replacement; then come the writes and Commit, or Close and
 * Rename apart when the caller syncs folders itself. Failures leave as CFileException with the
 * name the caller gave.
 */
#include "cli/ReplacingFile.h"

#include <cerrno>

#include "cli/InterruptCleanup.h"
#include "cli/LinkResolution.h"
#include "cli/System.h"
#include "platform/Exceptions.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {
namespace {

// Keeps the list of pending temporaries in step with the disk: `named` is true when the path
// appears and false when it is gone.
void Track(const char* path, bool named) {
    if (named)
        AddPendingTemporary(path);
    else
        RemovePendingTemporary(path);
}

}  // namespace

ReplacingFile::ReplacingFile(const SystemCalls& calls, ByteString target, bool lockTarget,
                             bool writeInto, bool mayReplaceProtected)
    : m_calls(calls), m_name(std::move(target)), m_replacement(calls) {
    // Where a link points, so that the link itself survives the rename.
    const ResolvedPath resolved = ResolveLinks(m_name);
    if (resolved.error != 0) Raise(resolved.error);
    if (lockTarget) {
        // The target is held before the replacement starts, so a failed lock leaves nothing begun.
        if (const int err = Hold(resolved.path, resolved.NoFollow(), writeInto); err != 0)
            Raise(err);
    }
    FileReplacement::Options options;
    options.into = writeInto;
    options.refuseProtected = !mayReplaceProtected;
    options.onNamed = Track;
    if (const int err = m_replacement.Start(resolved.path, options); err != 0) Raise(err);
}

void ReplacingFile::Write(std::span<const unsigned char> bytes) {
    WriteOrRaise(m_calls, m_replacement.Descriptor(), bytes, m_name);
}

void ReplacingFile::Commit() {
    Close(m_sync);
    // The target itself was written, so there is nothing to rename.
    if (WritesInto()) return;
    Rename();
    if (m_sync) SyncFolder(FolderOf(Target()));
}

void ReplacingFile::Close(bool sync) {
    if (const int err = m_replacement.Finish(sync); err != 0) Raise(err);
}

void ReplacingFile::Rename() {
    // Where an open hold would stop the rename, it is let go just before, and no earlier.
    if (HoldBlocksRename()) {
        m_targetLock.reset();
        m_heldInput.reset();
    }
    // The folder is synced by the caller, once for many files.
    if (const int err = m_replacement.Place(false); err != 0) Raise(err);
}

void ReplacingFile::Raise(int err) const {
    // Not an errno value, so ErrnoToCause is not asked about it.
    if (err == kTargetChanged) throw CFileException(CFileException::genericException, err, m_name);
    throw CFileException(CFileException::ErrnoToCause(err, m_name), err, m_name);
}

}  // namespace ziqiao::cli
