/*
 * Lists a folder tree depth first as one flat vector, each subfolder's entry standing before the
 * entries of what it holds. WalkTree takes the root's identity and starts Folder, which reads and
 * sorts the names; Child classifies each one and calls Folder again for a subfolder. Both append
 * to the same output vector and share the stack of open folders that stops cycles. A failure
 * becomes an entry with its errno, and the walk goes on with the next name.
 */
#include "cli/TreeWalk.h"

#include <algorithm>
#include <cerrno>

#include "cli/FileIdentity.h"
#include "cli/System.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// A symbolic link or junction is a reparse point: skipped as a link unless
// links are followed, where the system follows it.
namespace ziqiao::cli {
namespace {

int LastErrno() { return ErrnoOfWin32Error(GetLastError()); }

class Walk {
public:
    Walk(bool followLinks, std::vector<TreeEntry>& out) : m_follow(followLinks), m_out(out) {}

    void Folder(const ByteString& path, const ByteString& relative, const FileIdentity& id) {
        // Pushed before any child is looked at and popped on both ways out, so the stack holds
        // just the chain from the root to this folder.
        m_open.push_back(id);
        std::vector<ByteString> names;
        // Names gathered before a failure are dropped. For a subfolder this Failed entry follows
        // the Folder entry that Child has already added.
        if (const int err = Names(path, names); err != 0) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
            m_open.pop_back();
            return;
        }
        for (const ByteString& name : names) {
            const bool separated = path.ends_with("/") || path.ends_with("\\");
            const ByteString childPath = separated ? path + name : path + "/" + name;
            // With root "a/", the name "b" gives path "a/b" and relative "b"; its child "c" then
            // gives "a/b/c" and "b/c".
            const ByteString childRelative = relative.empty() ? name : relative + "/" + name;
            Child(childPath, childRelative);
        }
        m_open.pop_back();
    }

private:
    void Child(const ByteString& path, const ByteString& relative) {
        const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, LastErrno()});
            return;
        }
        // Tested before StatusOf, which opens through the link and would describe its target.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !m_follow) {
            m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                             "a symbolic link, not followed (--follow-links follows it)", 0});
            return;
        }
        FileStatus st;
        if (const int err = StatusOf(path, st); err != 0) {
            m_out.push_back({TreeEntry::Kind::Failed, path, relative, {}, err});
            return;
        }
        if (st.Regular()) {
            m_out.push_back({TreeEntry::Kind::File, path, relative, {}, 0});
        } else if (st.Folder()) {
            // Compared with the open ancestors only: a link back up ends here, while a folder
            // reached twice side by side is walked twice.
            if (std::find(m_open.begin(), m_open.end(), st.identity) != m_open.end()) {
                m_out.push_back({TreeEntry::Kind::Skipped, path, relative,
                                 "a link to a folder that holds it, not followed again", 0});
                return;
            }
            m_out.push_back({TreeEntry::Kind::Folder, path, relative, {}, 0});
            Folder(path, relative, st.identity);
        } else {
            m_out.push_back(
                {TreeEntry::Kind::Skipped, path, relative, "not a regular file, skipped", 0});
        }
    }

    // The names in the folder, in byte order of their UTF-8: 0, or the errno.
    static int Names(const ByteString& path, std::vector<ByteString>& names) {
        const bool separated = path.ends_with("/") || path.ends_with("\\");
        WIN32_FIND_DATAW found;
        const HANDLE find =
            FindFirstFileExW(Utf16(separated ? path + "*" : path + "/*").c_str(), FindExInfoBasic,
                             &found, FindExSearchNameMatch, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastErrno();
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(Utf8(name));
        } while (FindNextFileW(find, &found));
        // Read before FindClose can change it; the loop ends alike at the last name and on a
        // failure.
        const DWORD error = GetLastError();
        FindClose(find);
        if (error != ERROR_NO_MORE_FILES) return ErrnoOfWin32Error(error);
        std::sort(names.begin(), names.end());
        return 0;
    }

    bool m_follow;
    std::vector<TreeEntry>& m_out;
    std::vector<FileIdentity> m_open;  // the folders being walked, root first
};

}  // namespace

std::vector<TreeEntry> WalkTree(const ByteString& root, bool followLinks) {
    std::vector<TreeEntry> out;
    FileStatus st;
    // StatusOf follows links, so a root that is itself a link is walked even without followLinks.
    if (const int err = StatusOf(root, st); err != 0) {
        out.push_back({TreeEntry::Kind::Failed, root, {}, {}, err});
        return out;
    }
    Walk(followLinks, out).Folder(root, {}, st.identity);
    return out;
}

}  // namespace ziqiao::cli
