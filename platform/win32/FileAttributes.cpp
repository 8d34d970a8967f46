#include "platform/FileAttributes.h"

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

// Path names taken apart as the POSIX side's std::filesystem does, with '/'
// and '\' both separators and a drive ("C:") part of the root. Bytes, not
// wide text: a name's bytes come back as they went in.
namespace ziqiao {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The length of the root: "C:\", "C:", "\" or nothing.
std::size_t RootLength(const ByteString& path) {
    std::size_t n = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        n = 2;
    while (n < path.size() && IsSeparator(path[n])) ++n;
    return n;
}

ByteString ParentPath(const ByteString& path) {
    const std::size_t root = RootLength(path);
    std::size_t end = path.size();
    if (end == root) return path;
    if (IsSeparator(path[end - 1])) {
        // "a/b/": the empty last name goes, and with it the separators.
        while (end > root && IsSeparator(path[end - 1])) --end;
        return path.substr(0, end);
    }
    while (end > root && !IsSeparator(path[end - 1])) --end;
    while (end > root && IsSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

ByteString FileName(const ByteString& path) {
    const std::size_t root = RootLength(path);
    std::size_t begin = path.size();
    while (begin > root && !IsSeparator(path[begin - 1])) --begin;
    return path.substr(begin);
}

}  // namespace

std::size_t LastSeparator(const ByteString& path) { return path.find_last_of("/\\"); }

bool ParentFolderExists(const ByteString& path) {
    const auto slash = LastSeparator(path);
    if (slash == ByteString::npos) return true;  // relative to the current folder
    const ByteString parent = path.substr(0, slash + 1);
    const DWORD attributes = GetFileAttributesW(Win32Path(parent).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

ByteString FolderOf(const ByteString& path) {
    const ByteString folder = ParentPath(path);
    return folder.empty() ? ByteString(".") : folder;
}

ByteString BaseName(const ByteString& path) {
    const ByteString name = FileName(path);
    return name.empty() && !path.empty() ? FileName(ParentPath(path)) : name;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the rename is on the
// disk: there is no folder of its own to flush.
void SyncFolder(const ByteString& /*folder*/) {}

// A new file takes its rights from its folder, whatever a mode says.
mode_t NewFileMode() { return 0666; }

}  // namespace ziqiao
