/*
 * Lists what lies below a folder, depth first, as a flat vector of entries, with failures and
 * skipped names as entries rather than as an early end. WalkTree opens the root and hands it to
 * Walk, where Folder reads and sorts the names and Child decides on each one, calling Folder again
 * for a subfolder. Two records shared by the whole walk keep it finite: the folders open at the
 * moment, and all those entered so far. A folder's status is read before it is opened, and the two
 * identities must agree before it is entered.
 */
#include "cli/TreeWalk.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "cli/FileIdentity.h"
#include "cli/LinkResolution.h"
#include "cli/Messages.h"
#include "cli/System.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {
namespace {

// 0 once `folder` is open where the path's links lead, by the rules that
// ResolveLinks follows, and `status` is its own; or the errno.
int OpenFollowed(const ByteString& path, HeldFolder& folder, FileStatus& status) {
    const ResolvedPath resolved = ResolveLinks(path);
    if (resolved.error != 0) return resolved.error;
    const int err = OpenFolder(resolved.path, folder, status);
    // The path as it was given replaces the resolved one, so messages and the paths of children
    // are built on the name the user knows.
    folder.path = path;
    return err;
}

// 0 once `status` is what the path's links lead to; or the errno.
int FollowedStatusOf(const ByteString& path, FileStatus& status) {
    const ResolvedPath resolved = ResolveLinks(path);
    return resolved.error != 0 ? resolved.error : StatusOf(resolved.path, status);
}

const char* Swapped() { return _("replaced since its folder was read, skipped"); }

class Walk {
public:
    Walk(bool followLinks, std::vector<TreeEntry>& out) : m_follow(followLinks), m_out(out) {}

    // `folder` must be open already and `id` must be its identity. Each return has to take `id`
    // off m_open again, while its place in m_walked stays for good.
    void Folder(const HeldFolder& folder, const ByteString& relative, const FileIdentity& id,
                bool throughLink) {
        m_open.push_back(id);
        m_walked.insert({id.volume, id.file});
        std::vector<ByteString> names;
        if (const int err = FolderNames(folder, names); err != 0) {
            m_out.push_back({TreeEntry::Kind::Failed, folder.path, relative, {}, err});
            m_open.pop_back();
            return;
        }
        // The system gives names in no order; sorting makes the plan the same from run to run.
        std::sort(names.begin(), names.end());
        // Keeps a root such as "/" or "src/" from giving "//etc" or "src//a". Only the path needs
        // this, as `relative` never ends in a separator.
        const bool separated =
            !folder.path.empty() && LastSeparator(folder.path) == folder.path.size() - 1;
        for (const ByteString& name : names) {
            const ByteString childPath = separated ? folder.path + name : folder.path + "/" + name;
            const ByteString childRelative = relative.empty() ? name : relative + "/" + name;
            Child(folder, name, childPath, childRelative, throughLink);
        }
        m_open.pop_back();
    }

private:
    void Child(const HeldFolder& parent, const ByteString& name, const ByteString& path,
               const ByteString& relative, bool throughLink) {
        FileStatus st;
        bool link = false;
        // Looked up in the held parent without following, so a link shows up as a link here and
        // `st` describes it only once the branch below has filled it in.
        if (const int err = EntryStatus(parent, name, st, link); err != 0) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
            return;
        }
        if (link) {
            if (!m_follow) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 _("a symbolic link, not followed (--follow-links follows it)"),
                                 0});
                return;
            }
            if (const int err = FollowedStatusOf(path, st); err != 0) {
                m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
                return;
            }
            // Passed on to Folder, so everything below a followed link carries the mark, not just
            // the link's own target.
            throughLink = true;
        }
        if (st.Regular()) {
            m_out.push_back(
                {TreeEntry::Kind::File, path, relative, {}, 0, st.identity, throughLink});
        } else if (st.Folder()) {
            // Open folders are in m_walked as well, so this test must come first to give the right
            // reason: a link in "a" back to "a" is a loop, while a second link to a finished
            // folder is a repeat.
            if (std::find(m_open.begin(), m_open.end(), st.identity) != m_open.end()) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 _("a link to a folder that holds it, not followed again"), 0});
                return;
            }
            if (m_walked.count({st.identity.volume, st.identity.file}) > 0) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 _("a folder walked already under another name, not walked again"),
                                 0});
                return;
            }
            HeldFolder folder;
            FileStatus opened;
            // A followed link has to be opened by its path; a plain folder is opened by name
            // inside its parent, so a change higher up the path cannot lead elsewhere.
            const int err = link ? OpenFollowed(path, folder, opened)
                                 : OpenSubfolder(parent, name, folder, opened);
            folder.path = path;
            // A folder swapped for a link or another folder since its status was read.
            if (err == ELOOP || err == ENOTDIR || (err == 0 && opened.identity != st.identity)) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative, Swapped(), 0});
                return;
            }
            if (err != 0) {
                m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
                return;
            }
            // Added before the folder is read, so a folder whose names cannot be read yields this
            // entry and then a Failed one. `folder` stays held through the recursion, one for each
            // level of depth.
            m_out.push_back({TreeEntry::Kind::Folder, path, relative, {}, 0, st.identity});
            Folder(folder, relative, st.identity, throughLink);
        } else {
            m_out.push_back(
                {TreeEntry::Kind::Skipped, path, relative, _("not a regular file, skipped"), 0});
        }
    }

    bool m_follow;
    std::vector<TreeEntry>& m_out;
    std::vector<FileIdentity> m_open;  // the folders being walked, root first
    // Every folder walked: one that two links lead to is walked once.
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_walked;
};

}  // namespace

const char* SwappedEntryText() { return Swapped(); }

std::vector<TreeEntry> WalkTree(const ByteString& root, bool followLinks) {
    std::vector<TreeEntry> out;
    HeldFolder folder;
    FileStatus st;
    // The root's own links are followed even without `followLinks`, which governs only what lies
    // below it. If it cannot be opened, the result is one Failed entry with an empty `relative`.
    if (const int err = OpenFollowed(root, folder, st); err != 0) {
        out.push_back({TreeEntry::Kind::Failed, root, {}, {}, err});
        return out;
    }
    Walk(followLinks, out).Folder(folder, {}, st.identity, false);
    return out;
}

}  // namespace ziqiao::cli
