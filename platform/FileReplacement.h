#pragma once

#include <cstdint>
#include <optional>

#include "platform/ByteString.h"
#include "platform/FileIdentity.h"
#include "platform/SystemCalls.h"
#include "platform/UniqueFd.h"

namespace ziqiao {

// What Place gives when the target is no longer the file found at Start:
// another program edited, replaced or removed it meanwhile. Outside the
// range of errno values.
inline constexpr int kTargetChanged = 0x5a51;

// The one way both programs replace a file. The new contents go to a
// temporary file beside the target (on Linux an unnamed one, so that a
// killed run leaves nothing), which takes over the target's mode with every
// bit, owner, group, ACL exactly and extended attributes (on Windows its
// hidden, system and archive flags; its rights come from the folder). Once
// whole it is synced, checked against the target as found at Start, and
// renamed over it; the folder is synced after. Until then, and after any
// failure, the target is as it was and no temporary is left.
//
// Into the file itself instead, where asked or where a new file could not
// take its place: the temporary (in the system's temporary folder when the
// target's takes no new file) is written into the target at Finish, once
// the whole size is reserved there, so that a disk too full for it fails
// before the first old byte changes.
//
// Every step gives 0 or the errno of its failure (kTargetChanged above).
// Writes, syncs, closes, renames, owner changes and attribute writes go
// through `calls`, so that a test can make any of them fail.
class FileReplacement {
public:
    struct Options {
        // Always into the target's own file, so that its other hard links
        // see the new contents.
        bool into = false;
        // Into it where a new file could not stand for it as it is: other
        // hard links, a symbolic link, a folder that takes no new file, an
        // owner, group or attributes that cannot be carried over.
        bool intoWhereNeeded = false;
        // A target the caller may not write is refused with EACCES (root
        // may, as cp lets it).
        bool refuseProtected = false;
        // Hears of each temporary file that has a name while it has one
        // (`named` false once it is gone), for a clean-up on signals.
        void (*onNamed)(const char* path, bool named) = nullptr;
    };

    explicit FileReplacement(const SystemCalls& calls) : m_calls(calls) {}
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Begins replacing `target`, a path whose last name may be a link only
    // with intoWhereNeeded. `hold` is the caller's descriptor of the target
    // open for writing, if it has one (used for the write into it).
    int Start(const ByteString& target, const Options& options, int hold = -1);

    // Where the new contents are written.
    int Descriptor() const { return m_fd.get(); }
    bool Into() const { return m_into; }
    bool Existed() const { return m_seen.exists; }
    // Other hard links of the target, which keep its old contents unless Into().
    std::uint64_t OtherLinks() const { return m_links; }

    // The new contents are complete: synced (where `sync`), and with
    // Into() written into the target.
    int Finish(bool sync);
    // Puts the finished file in the target's place, once the target is
    // known to be the file found at Start; the folder synced (where `sync`).
    int Place(bool sync);
    int Commit(bool sync) {
        const int err = Finish(sync);
        return err != 0 ? err : Place(sync);
    }
    // The file the target is once placed: known after Finish.
    const std::optional<FileIdentity>& NewIdentity() const { return m_newIdentity; }
    const ByteString& Target() const { return m_target; }

    // Lets go of a hold the caller gave, where the system refuses to rename
    // over a file held open (Windows); the caller's descriptor is closed.
    void ReleaseHoldBeforeRename(UniqueFd& hold);

private:
    // The target as found at Start, for the check before it is replaced.
    struct Seen {
        bool exists = false;
        std::uint64_t volume = 0;
        std::uint64_t file = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // as the system counts time: only compared
        std::int64_t changed = 0;
        std::uint64_t links = 0;
        bool operator==(const Seen&) const = default;
    };
    static Seen Look(const ByteString& path);

    // Each system's own.
    int MakeTemporary(const ByteString& folder);
    int CarryOver();
    int RestoreMode();
    int WriteInto();
    int GiveName();
    static void RemoveNamed(const ByteString& path);

    void Drop();
    int Fail(int err);  // drops, and gives `err` back
    void Named(bool named) const {
        if (m_options.onNamed != nullptr && !m_temporary.empty())
            m_options.onNamed(m_temporary.c_str(), named);
    }

    const SystemCalls& m_calls;
    Options m_options;
    ByteString m_target;
    ByteString m_temporary;  // its name, where it has one
    UniqueFd m_fd;
    UniqueFd m_folder;  // where an unnamed temporary is made
    int m_hold = -1;
    bool m_into = false;
    bool m_unnamed = false;
    bool m_finished = false;
    std::uint64_t m_links = 0;
    unsigned m_mode = 0;  // what the old file's mode was, to be set again once written
    Seen m_seen;
    std::optional<FileIdentity> m_newIdentity;
};

}  // namespace ziqiao
