#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "cli/FileIdentity.h"
#include "cli/OutputSink.h"
#include "platform/UniqueFd.h"

namespace ziqiao::cli {

// A regular file that is replaced only when all of its new contents are on
// disk: they go to a temporary file in the target's own folder (so the
// rename stays on one file system), which is synced, closed and renamed
// over the target by Commit. Until then, and after any failure, the target
// is as it was; the temporary file never outlives this object uncommitted.
//
// A target that is a symbolic link is replaced where the link points, and
// the link stays. An existing target is held exclusively (as the window
// holds its files) from construction until the object goes, so a file that
// another run holds is not replaced under it; `lockTarget` false leaves
// that to a caller that holds the file already. A replaced file keeps its permission bits (and
// owner, where allowed); a new one gets those of any new file. On Windows the
// hold is a handle that shares nothing, and a replaced file keeps its
// attributes (hidden, system, archive); its rights come from the folder.
class ReplacingFile final : public OutputSink {
public:
    // `writeInto`: an existing file gets the new contents written into
    // itself at Commit, from the finished temporary file, so that its other
    // hard links see them; a failure while it is written leaves it partly
    // rewritten.
    ReplacingFile(const SystemCalls& calls, ByteString target, bool lockTarget = true,
                  bool writeInto = false);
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
    bool WritesInto() const { return m_writeInto; }
    // Keeps the input's hold on the target until just before the rename,
    // where the system would refuse a rename over a file held open.
    void HoldUntilRename(UniqueFd hold) { m_heldInput = std::move(hold); }
    // What is renamed over, where any link of the target leads.
    const ByteString& Target() const { return m_target; }
    // The file the target becomes, once Close has run.
    const std::optional<FileIdentity>& NewIdentity() const { return m_newIdentity; }
    const ByteString& Name() const override { return m_name; }
    bool CanTakeBack() const override { return true; }
    // Other hard links of the file replaced, which keep its old contents.
    std::uint64_t OtherLinks() const { return m_writeInto ? 0 : m_otherLinks; }

private:
    // Owns the temporary file, so that it goes even when construction fails.
    struct Temporary {
        ByteString path;  // empty once renamed
        UniqueFd fd;      // closed by Close, which sees whether the close failed
        Temporary() = default;
        ~Temporary();
        Temporary(const Temporary&) = delete;
        Temporary& operator=(const Temporary&) = delete;
    };

    [[noreturn]] void Raise(int err) const;
    void WriteInto();

    const SystemCalls& m_calls;
    ByteString m_name;    // as the user gave it: what messages show
    ByteString m_target;  // what is renamed over
    int m_noFollow = 0;   // O_NOFOLLOW where the path holds no link
    UniqueFd m_targetLock;
    UniqueFd m_heldInput;
    Temporary m_temporary;
    std::uint64_t m_otherLinks = 0;
    std::optional<FileIdentity> m_newIdentity;
    bool m_writeInto = false;
    bool m_sync = true;
};

}  // namespace ziqiao::cli
