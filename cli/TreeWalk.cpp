#include "cli/TreeWalk.h"

#include <algorithm>

#include "cli/FileIdentity.h"
#include "cli/LinkResolution.h"
#include "cli/Messages.h"
#include "cli/System.h"
#include "platform/FileAttributes.h"

namespace ziqiao::cli {
namespace {

// 0 once `status` is what the path's links lead to, by the rules that
// ResolveLinks follows; or the errno.
int FollowedStatusOf(const ByteString& path, FileStatus& status) {
    const ResolvedPath resolved = ResolveLinks(path);
    return resolved.error != 0 ? resolved.error : StatusOf(resolved.path, status);
}

class Walk {
public:
    Walk(bool followLinks, std::vector<TreeEntry>& out) : m_follow(followLinks), m_out(out) {}

    void Folder(const ByteString& path, const ByteString& relative, const FileIdentity& id) {
        m_open.push_back(id);
        std::vector<ByteString> names;
        if (const int err = FolderNames(path, names); err != 0) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
            m_open.pop_back();
            return;
        }
        std::sort(names.begin(), names.end());
        const bool separated = !path.empty() && LastSeparator(path) == path.size() - 1;
        for (const ByteString& name : names) {
            const ByteString childPath = separated ? path + name : path + "/" + name;
            const ByteString childRelative = relative.empty() ? name : relative + "/" + name;
            Child(childPath, childRelative);
        }
        m_open.pop_back();
    }

private:
    void Child(const ByteString& path, const ByteString& relative) {
        FileStatus st;
        bool link = false;
        if (const int err = LinkStatusOf(path, st, link); err != 0) {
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
        }
        if (st.Regular()) {
            m_out.push_back({TreeEntry::Kind::File, path, relative, {}, 0});
        } else if (st.Folder()) {
            if (std::find(m_open.begin(), m_open.end(), st.identity) != m_open.end()) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 _("a link to a folder that holds it, not followed again"), 0});
                return;
            }
            m_out.push_back({TreeEntry::Kind::Folder, path, relative, {}, 0});
            Folder(path, relative, st.identity);
        } else {
            m_out.push_back(
                {TreeEntry::Kind::Skipped, path, relative, _("not a regular file, skipped"), 0});
        }
    }

    bool m_follow;
    std::vector<TreeEntry>& m_out;
    std::vector<FileIdentity> m_open;  // the folders being walked, root first
};

}  // namespace

std::vector<TreeEntry> WalkTree(const ByteString& root, bool followLinks) {
    std::vector<TreeEntry> out;
    FileStatus st;
    if (const int err = FollowedStatusOf(root, st); err != 0) {
        out.push_back({TreeEntry::Kind::Failed, root, {}, {}, err});
        return out;
    }
    Walk(followLinks, out).Folder(root, {}, st.identity);
    return out;
}

}  // namespace ziqiao::cli
