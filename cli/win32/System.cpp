#include "cli/System.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// A file is held by the share mode it is opened with: readers let other
// readers in, a file to be replaced lets no one in. A folder opens only
// with backup semantics, so that it is seen as a folder, not refused.
namespace ziqiao::cli {
namespace {

int LastErrno() { return ErrnoOfWin32Error(GetLastError()); }

// A disk file's handle that answers no GetFileInformationByHandle: Wine's
// for a file the Unix side redirected to the process. Wine gives it its
// index but the volume 0 (where a path gives the real serial), and no final
// path: its volume is unknown.
int StatusOfOpenedFile(HANDLE h, FileStatus& status) {
    const int err = LastErrno();
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) return err;
    status.kind = standard.Directory ? FileStatus::Kind::Folder : FileStatus::Kind::Regular;
    status.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    FILETIME written{};
    status.modified =
        GetFileTime(h, nullptr, nullptr, &written)
            ? static_cast<std::int64_t>((std::uint64_t{written.dwHighDateTime} << 32) |
                                        written.dwLowDateTime)
            : 0;
    FILE_ID_INFO id;
    if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) {
        std::uint64_t index = 0;
        std::memcpy(&index, id.FileId.Identifier, sizeof index);
        status.identity = {
            id.VolumeSerialNumber == 0 ? kUnknownVolume : id.VolumeSerialNumber & 0xFFFFFFFFu,
            index};
    } else {
        status.identity = {~std::uint64_t{0}, reinterpret_cast<std::uintptr_t>(h)};
    }
    return 0;
}

int StatusOfHandle(HANDLE h, FileStatus& status) {
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info)) return StatusOfOpenedFile(h, status);
        status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                          ? FileStatus::Kind::Folder
                          : FileStatus::Kind::Regular;
        status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        status.modified =
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
        status.identity = {info.dwVolumeSerialNumber,
                           (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        return 0;
    }
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastErrno();
    status.kind = type == FILE_TYPE_PIPE ? FileStatus::Kind::Fifo : FileStatus::Kind::Other;
    status.size = 0;
    status.modified = 0;
    // A pipe or a device has no file index: it is the handle it is open as.
    status.identity = {~std::uint64_t{0}, reinterpret_cast<std::uintptr_t>(h)};
    return 0;
}

// A descriptor that owns `h`, or -1 with `err` set (`h` closed then).
int DescriptorOf(HANDLE h, int flags, int& err) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        err = EMFILE;
    }
    return fd;
}

UniqueFd Open(const ByteString& path, DWORD access, DWORD share, int flags, int& err) {
    const HANDLE h = CreateFileW(Win32Path(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = LastErrno();
        return UniqueFd();
    }
    err = 0;
    return UniqueFd(DescriptorOf(h, flags, err));
}

}  // namespace

int StatusOf(int fd, FileStatus& status) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return StatusOfHandle(h, status);
}

int StatusOf(const ByteString& path, FileStatus& status) {
    // No access asked and every share allowed: a file held without sharing
    // still answers.
    const HANDLE h = CreateFileW(Win32Path(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    const int err = StatusOfHandle(h, status);
    CloseHandle(h);
    return err;
}

// Nothing is held: each name is looked up by its path, and the run checks
// that what it opens is what was walked.
int OpenFolder(const ByteString& path, HeldFolder& folder, FileStatus& status) {
    if (const int err = StatusOf(path, status); err != 0) return err;
    if (!status.Folder()) return ENOTDIR;
    folder.path = path;
    return 0;
}

namespace {

ByteString Below(const ByteString& folder, const ByteString& name) {
    return folder.ends_with("/") || folder.ends_with("\\") ? folder + name : folder + "/" + name;
}

}  // namespace

int OpenSubfolder(const HeldFolder& parent, const ByteString& name, HeldFolder& folder,
                  FileStatus& status) {
    return OpenFolder(Below(parent.path, name), folder, status);
}

// A symbolic link or a junction is a reparse point; the system follows it.
int EntryStatus(const HeldFolder& folder, const ByteString& name, FileStatus& status,
                bool& isLink) {
    const ByteString path = Below(folder.path, name);
    const DWORD attributes = GetFileAttributesW(Win32Path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
    isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return isLink ? 0 : StatusOf(path, status);
}

int FolderNames(const HeldFolder& folder, std::vector<ByteString>& names) {
    WIN32_FIND_DATAW found;
    const HANDLE find =
        FindFirstFileExW(Win32Path(Below(folder.path, "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastErrno();
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? 0 : ErrnoOfWin32Error(error);
}

UniqueFd OpenInput(const ResolvedPath& path, InputHold hold, int& err) {
    DWORD share = FILE_SHARE_READ;
    if (hold.exclusive) share = hold.othersMayWrite ? FILE_SHARE_WRITE : 0;
    return Open(path.path, GENERIC_READ, share, _O_RDONLY, err);
}

// Taken by the open.
int HoldInput(int /*fd*/, const FileStatus& /*status*/, InputHold /*hold*/) { return 0; }

// By its path: what is opened is checked against what was walked.
UniqueFd OpenBelow(const ByteString& root, const ByteString& relative, InputHold hold, int& err) {
    return OpenInput({Below(root, relative)}, hold, err);
}

UniqueFd OpenForWriting(const ResolvedPath& path, int& err) {
    return Open(path.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, err);
}

UniqueFd CreateForWriting(const ByteString& path, int& err) {
    const HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = LastErrno();
        return UniqueFd();
    }
    err = 0;
    return UniqueFd(DescriptorOf(h, 0, err));
}

bool IsSocket(const ByteString& /*path*/) { return false; }

int MakeFolder(const ByteString& path) {
    const std::wstring wide = Win32Path(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return LastErrno();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? 0
               : ENOTDIR;
}

bool HoldBlocksRename() { return true; }

// Flushing a whole volume needs an administrator.
bool SyncsFileSystems() { return false; }

int OpenFileSystem(const ByteString& /*folder*/, UniqueFd& /*fd*/, std::uint64_t& /*device*/) {
    return ENOSYS;
}

// The C runtime's table of descriptors: each of them is a handle too.
std::size_t DescriptorLimit() { return 2048; }

unsigned AvailableProcessors() {
    DWORD_PTR process = 0, system = 0;
    int available = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        available = std::popcount(static_cast<std::uint64_t>(process));
    if (available <= 0) available = static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(available, 1));
}

// An anonymous pipe's size is fixed when it is made.
void GrowPipe(int /*fd*/) {}

}  // namespace ziqiao::cli
