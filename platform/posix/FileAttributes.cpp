/*
 * Small helpers for file replacement and path checks: they split paths as text, and ask the system
 * about a folder or the process's umask.
 */
#include "platform/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>
#include <cerrno>
#include <filesystem>

#include "platform/UniqueFd.h"

namespace ziqiao {

ByteString FolderOf(const ByteString& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare "a.txt" has no parent; "." can still be opened or joined to a name.
    return folder.empty() ? ByteString(".") : folder.native();
}

ByteString BaseName(const ByteString& path) {
    const std::filesystem::path p(path);
    // "a/b/" ends in an empty file name, so its parent "a/b" gives "b".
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
    // Best effort: a folder that cannot be opened or synced is not reported.
    if (fd) ::fsync(fd.get());
}

mode_t NewFileMode() {
    // The umask can be read only by setting it, so it is put back at once; 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace ziqiao
