/*
 * Takes paths apart and supplies what a newly made file needs to stand in for an old one.
 * CStdioFile uses it when it replaces a file: mode or attributes go onto the temporary file first,
 * and the folder is synced after the rename. Syncing and copying are best effort, with the access
 * ACL as the one failure reported.
 */
#include "platform/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/UniqueFd.h"

namespace ziqiao {

ByteString FolderOf(const ByteString& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? ByteString(".") : folder.native();
}

ByteString BaseName(const ByteString& path) {
    const std::filesystem::path p(path);
    // A trailing slash leaves the file name empty: "/a/b/" falls back to "/a/b" and gives "b".
    return (p.has_filename() ? p : p.parent_path()).filename().native();
}

std::size_t LastSeparator(const ByteString& path) { return path.find_last_of('/'); }

bool ParentFolderExists(const ByteString& path) {
    const auto slash = path.find_last_of('/');
    if (slash == ByteString::npos) return true;  // relative to the current folder
    const ByteString parent = slash == 0 ? ByteString("/") : path.substr(0, slash);
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SyncFolder(const ByteString& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

mode_t NewFileMode() {
    // umask can only be read by setting it, hence the second call that puts it back. A mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

int CopyExtendedAttributes(const ByteString& from, int to) {
    const ssize_t length = ::listxattr(from.c_str(), nullptr, 0);
    if (length <= 0) return 0;
    std::vector<char> names(static_cast<std::size_t>(length));
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0) return 0;
    std::vector<char> value;
    // The list holds NUL-terminated names back to back.
    for (const char* name = names.data(); name < names.data() + got;
         name += std::strlen(name) + 1) {
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        // Given a size of 0, getxattr only reports the length, so even an empty value gets a
        // buffer of one byte.
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t read = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (read < 0) continue;
        // Losing the access ACL could change who may use the file, so its failure counts, unless
        // the target does not support it.
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0) != 0 &&
            std::strcmp(name, "system.posix_acl_access") == 0 && errno != ENOTSUP)
            return errno;
    }
    return 0;
}

}  // namespace ziqiao
