#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cli/ReplacingFile.h"
#include "platform/ByteString.h"
#include "platform/Exceptions.h"
#include "platform/SystemCalls.h"
#include "platform/UniqueFd.h"

namespace ziqiao::cli {

// Replaced files whose new contents are written and closed but not yet in
// place. Flush syncs them all at once (one syncfs for each file system
// rather than one fsync for each file), then renames each over its target
// and syncs each file system again for the renames (each folder once
// where a file system cannot be synced at once). A target is replaced only after that sync
// succeeded, so whatever fails, every target of the batch is either as it
// was or wholly new. The batch is bounded so that the data not yet on disk
// stays bounded, and the descriptors (each entry keeps its input held, its
// temporary file open and its target held) within the process's limit.
// The bounds are shared by two batches: one being flushed while the next
// one fills.
class CommitBatch {
public:
    static constexpr std::size_t kMaxFiles = 128;
    static constexpr std::uint64_t kMaxBytes = 32u << 20;
    // Descriptors an entry may hold, and those kept for everything else.
    static constexpr std::size_t kDescriptorsEach = 3;
    static constexpr std::size_t kDescriptorsKept = 32;

    // The step at which a file failed: its contents, or putting it in place.
    enum class Step { Write, Place };

    // `descriptors`: how many the process may have open.
    CommitBatch(const SystemCalls& calls, bool sync, std::size_t descriptors);

    // Takes a file whose contents are all written; `hold` is the input's
    // descriptor, kept so that its lock lasts until the rename.
    void Add(std::unique_ptr<ReplacingFile> file, UniqueFd hold, std::uint64_t bytes);
    // Also when the next temporary file would not be looked after on an interrupt.
    bool Full() const;
    bool Empty() const { return m_entries.empty(); }
    // A batch of this one's files, to be flushed while this one fills again.
    CommitBatch Take();

    // Puts every file in place; `failed` hears of each one that is not,
    // with the failure that left its target as it was.
    void Flush(const std::function<void(const CFileException&, Step)>& failed);
    std::size_t MaxFiles() const { return m_maxFiles; }

private:
    struct Entry {
        std::unique_ptr<ReplacingFile> file;
        UniqueFd hold;
    };

    const SystemCalls& m_calls;
    bool m_sync;
    std::size_t m_maxFiles;
    std::vector<Entry> m_entries;
    std::uint64_t m_bytes = 0;
};

}  // namespace ziqiao::cli
