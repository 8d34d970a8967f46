#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "cli/FileIdentity.h"
#include "cli/OutputSink.h"
#include "platform/FileReplacement.h"
#include "platform/UniqueFd.h"

namespace ziqiao::cli {

// The command line's output file, replaced through ziqiao::FileReplacement:
// only once all of its new contents are on disk, and until then, and after
// any failure, the target is as it was, nothing left beside it.
//
// A target that is a symbolic link is replaced where the link points, and
// the link stays. An existing target is held exclusively (as the window
// holds its files) from construction until the object goes, so a file that
// another run holds is not replaced under it; `lockTarget` false leaves
// that to a caller that holds the file already. A target the caller may
// not write is refused unless `mayReplaceProtected`. On Windows the hold is
// a handle that shares nothing, and a read-only file is not replaced.
class ReplacingFile final : public OutputSink {
public:
    // `writeInto`: an existing file gets the new contents written into
    // itself at Commit, so that its other hard links see them.
    ReplacingFile(const SystemCalls& calls, ByteString target, bool lockTarget = true,
                  bool writeInto = false, bool mayReplaceProtected = true);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void Write(std::span<const unsigned char> bytes) override;
    // Close, then Rename, then the folder synced.
    void Commit() override;
    // Commit in steps, for many files synced at once: Close ends the
    // temporary file (synced unless told not to); Rename puts it in place.
    void Close(bool sync);
    void Rename();
    // Without syncs Commit leaves the new contents to the system's own time.
    void SetSync(bool sync) { m_sync = sync; }
    bool WritesInto() const { return m_replacement.Into(); }
    // Keeps the input's hold on the target until just before the rename,
    // where the system would refuse a rename over a file held open.
    void HoldUntilRename(UniqueFd hold) { m_heldInput = std::move(hold); }
    // What is renamed over, where any link of the target leads.
    const ByteString& Target() const { return m_replacement.Target(); }
    // The file the target becomes, once Close has run.
    const std::optional<FileIdentity>& NewIdentity() const { return m_replacement.NewIdentity(); }
    const ByteString& Name() const override { return m_name; }
    bool CanTakeBack() const override { return true; }
    // Other hard links of the file replaced, which keep its old contents.
    std::uint64_t OtherLinks() const { return WritesInto() ? 0 : m_replacement.OtherLinks(); }

private:
    [[noreturn]] void Raise(int err) const;
    // The system's part: the exclusive hold on `target`, or the errno.
    int Hold(const ByteString& target, int noFollow, bool writeInto);

    const SystemCalls& m_calls;
    ByteString m_name;  // as the user gave it: what messages show
    UniqueFd m_targetLock;
    UniqueFd m_heldInput;
    FileReplacement m_replacement;
    bool m_sync = true;
};

}  // namespace ziqiao::cli
