#include "cli/Batch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "cli/InterruptCleanup.h"
#include "cli/System.h"
#include "platform/Exceptions.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {

CommitBatch::CommitBatch(const SystemCalls& calls, bool sync, std::size_t descriptors)
    : m_calls(calls),
      m_sync(sync),
      m_maxFiles(std::clamp<std::size_t>(
          descriptors > kDescriptorsKept ? (descriptors - kDescriptorsKept) / (2 * kDescriptorsEach)
                                         : 1,
          1, kMaxFiles)) {}

CommitBatch CommitBatch::Take() {
    CommitBatch taken(m_calls, m_sync, 0);
    taken.m_maxFiles = m_maxFiles;
    taken.m_entries = std::exchange(m_entries, {});
    taken.m_bytes = std::exchange(m_bytes, 0);
    return taken;
}

void CommitBatch::Add(std::unique_ptr<ReplacingFile> file, UniqueFd hold, std::uint64_t bytes) {
    m_entries.push_back({std::move(file), std::move(hold)});
    m_bytes += bytes;
}

bool CommitBatch::Full() const {
    return m_entries.size() >= m_maxFiles || m_bytes >= kMaxBytes ||
           PendingTemporaryRoom() < PATH_MAX;
}

void CommitBatch::Flush(const std::function<void(const CFileException&, Step)>& failed) {
    std::vector<Entry> entries = std::exchange(m_entries, {});
    m_bytes = 0;
    auto fail = [&](const ReplacingFile& file, int err) {
        failed(CFileException(CFileException::ErrnoToCause(err, file.Name()), err, file.Name()),
               Step::Write);
    };

    // One sync for each file system the temporary files are on; a failure
    // there leaves every target on it as it was (the temporaries go). Where
    // no file system can be synced at once, each file was synced as it closed.
    if (m_sync && SyncsFileSystems()) {
        std::vector<std::uint64_t> synced;
        std::vector<std::uint64_t> broken;
        for (Entry& entry : entries) {
            const ByteString folder = FolderOf(entry.file->Target());
            UniqueFd fd;
            std::uint64_t device = 0;
            int err = OpenFileSystem(folder, fd, device);
            if (err == 0 && std::find(broken.begin(), broken.end(), device) != broken.end()) {
                err = EIO;
            } else if (err == 0 &&
                       std::find(synced.begin(), synced.end(), device) == synced.end()) {
                if (m_calls.syncfs(fd.get()) != 0) {
                    err = errno;
                    broken.push_back(device);
                } else {
                    synced.push_back(device);
                }
            }
            if (err != 0) {
                fail(*entry.file, err);
                entry.file.reset();
            }
        }
    }

    std::vector<ByteString> folders;
    for (Entry& entry : entries) {
        if (!entry.file) continue;
        if (HoldBlocksRename()) entry.hold.reset();
        try {
            entry.file->Rename();
        } catch (const CFileException& e) {
            failed(e, Step::Place);
            continue;
        }
        const ByteString folder = FolderOf(entry.file->Target());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // The renames reach the disk with their folders; the new contents are
    // in place already, so a failure here changes nothing for the user.
    if (!m_sync) return;
    if (!SyncsFileSystems()) {
        for (const ByteString& folder : folders) SyncFolder(folder);
        return;
    }
    // One sync for each file system again rather than one for each folder:
    // each folder's sync waits for a journal commit of its own.
    std::vector<std::uint64_t> synced;
    for (const ByteString& folder : folders) {
        UniqueFd fd;
        std::uint64_t device = 0;
        if (OpenFileSystem(folder, fd, device) != 0 ||
            std::find(synced.begin(), synced.end(), device) != synced.end())
            continue;
        synced.push_back(device);
        m_calls.syncfs(fd.get());
    }
}

}  // namespace ziqiao::cli
