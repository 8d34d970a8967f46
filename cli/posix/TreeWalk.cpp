/*
 * Lists a folder tree depth first into a flat vector, where failures and skipped names become
 * entries and do not end the walk. WalkTree resolves the root; Folder then reads the names and
 * hands each to Child, which classifies it and calls Folder again for a subfolder. Both share the
 * output and m_open, the stack of folder identities that keeps followed links from looping.
 */
#include "cli/TreeWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/FileIdentity.h"
#include "cli/LinkResolution.h"

namespace ziqiao::cli {
namespace {

class Walk {
public:
    Walk(bool followLinks, std::vector<TreeEntry>& out) : m_follow(followLinks), m_out(out) {}

    // Each way out must pop what was pushed here, or a later link to this folder would be taken
    // for a loop.
    void Folder(const ByteString& path, const ByteString& relative, const struct stat& st) {
        m_open.push_back(
            {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
        std::vector<ByteString> names;
        if (!Names(path, names)) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, errno});
            m_open.pop_back();
            return;
        }
        for (const ByteString& name : names) {
            const ByteString childPath = path.ends_with("/") ? path + name : path + "/" + name;
            // The root's relative path is empty, so its child "a" becomes "a", not "/a".
            const ByteString childRelative = relative.empty() ? name : relative + "/" + name;
            Child(childPath, childRelative);
        }
        m_open.pop_back();
    }

private:
    void Child(const ByteString& path, const ByteString& relative) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, errno});
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!m_follow) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 "a symbolic link, not followed (--follow-links follows it)", 0});
                return;
            }
            const ResolvedPath resolved = ResolveLinks(path);
            // ResolveLinks accepts a missing last part, so a dangling link is caught by stat. From
            // here `st` describes the target, while the entries keep the link's own path.
            if (resolved.error != 0 || ::stat(resolved.path.c_str(), &st) != 0) {
                const int err = resolved.error != 0 ? resolved.error : errno;
                m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
                return;
            }
        }
        if (S_ISREG(st.st_mode)) {
            m_out.push_back({TreeEntry::Kind::File, path, relative, {}, 0});
        } else if (S_ISDIR(st.st_mode)) {
            // Compares with the folders now open, not with all those visited: a link in a/b back
            // to a is skipped, but two sibling links to one outside folder are both walked.
            if (std::find(m_open.begin(), m_open.end(),
                          FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                       static_cast<std::uint64_t>(st.st_ino)}) != m_open.end()) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 "a link to a folder that holds it, not followed again", 0});
                return;
            }
            m_out.push_back({TreeEntry::Kind::Folder, path, relative, {}, 0});
            Folder(path, relative, st);
        } else {
            m_out.push_back(
                {TreeEntry::Kind::Skipped, path, relative, "not a regular file, skipped", 0});
        }
    }

    static bool Names(const ByteString& path, std::vector<ByteString>& names) {
        struct CloseDir {
            void operator()(DIR* dir) const { ::closedir(dir); }
        };
        std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
        if (!dir) return false;
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
            errno = 0;
        }
        // closedir may change errno, which Folder puts into the Failed entry, so it is restored
        // after the close.
        const int err = errno;
        dir.reset();
        errno = err;
        if (err != 0) return false;
        // readdir promises no order; sorting makes the listing repeatable.
        std::sort(names.begin(), names.end());
        return true;
    }

    bool m_follow;
    std::vector<TreeEntry>& m_out;
    std::vector<FileIdentity> m_open;  // the folders being walked, root first
};

}  // namespace

std::vector<TreeEntry> WalkTree(const ByteString& root, bool followLinks) {
    std::vector<TreeEntry> out;
    struct stat st {};
    const ResolvedPath resolved = ResolveLinks(root);
    if (resolved.error != 0 || ::stat(resolved.path.c_str(), &st) != 0) {
        out.push_back(
            {TreeEntry::Kind::Failed, root, {}, {}, resolved.error != 0 ? resolved.error : errno});
        return out;
    }
    // The root gets no Folder entry of its own, and paths are built on its name as given, not as
    // resolved.
    Walk(followLinks, out).Folder(root, {}, st);
    return out;
}

}  // namespace ziqiao::cli
