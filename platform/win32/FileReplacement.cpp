#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/FileAttributes.h"
#include "platform/WriteAll.h"
#include "platform/win32/LongPath.h"
#include "platform/win32/TemporaryFile.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// The temporary file is renamed over the target by MoveFileExW, which keeps
// nothing of the old file but its name: what a replaced file keeps of its
// own is its attributes; its rights are its folder's, as for any new file.
// A read-only file is not replaced (Windows itself refuses; Wine would not).
namespace ziqiao {
namespace {

int LastErrno() { return ErrnoOfWin32Error(GetLastError()); }

// A descriptor that owns `h`, or -1 (`h` closed then).
int DescriptorOf(HANDLE h) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Where the folder itself refuses a new file, rather than the disk.
bool FolderRefuses(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

ByteString TemporaryFolder() {
    std::error_code ec;
    const std::u8string path = std::filesystem::temp_directory_path(ec).u8string();
    return ec ? ByteString(".") : ByteString(path.begin(), path.end());
}

}  // namespace

FileReplacement::Seen FileReplacement::Look(const ByteString& path) {
    Seen seen;
    // No access asked for: a file another handle holds unshared still answers.
    const HANDLE h = CreateFileW(Win32Path(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return seen;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        seen.exists = true;
        seen.volume = info.dwVolumeSerialNumber;
        seen.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        seen.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        seen.modified =
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
        seen.links = info.nNumberOfLinks;
    }
    CloseHandle(h);
    return seen;
}

void FileReplacement::RemoveNamed(const ByteString& path) { DeleteFileW(Win32Path(path).c_str()); }

int FileReplacement::Start(const ByteString& target, const Options& options, int hold) {
    m_options = options;
    m_target = target;
    m_hold = hold;
    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool exists =
        GetFileAttributesExW(Win32Path(target).c_str(), GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    m_seen = exists ? Look(target) : Seen{};
    if (exists) {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
        m_links = m_seen.links > 1 ? m_seen.links - 1 : 0;
    }
    const bool link = exists && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    m_into = exists && (options.into || (options.intoWhereNeeded && (link || m_links > 0)));
    const DWORD attributes = exists ? data.dwFileAttributes & kCarriedAttributes : 0;
    HANDLE h = CreateTemporaryFile(FolderOf(target), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_DELETE, attributes, m_temporary);
    if (h == INVALID_HANDLE_VALUE && exists && FolderRefuses(GetLastError()) &&
        options.intoWhereNeeded) {
        // The folder takes no new file: the file itself may still be written.
        m_into = true;
        h = CreateTemporaryFile(TemporaryFolder(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                0, m_temporary);
    }
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    Named(true);
    m_fd.reset(DescriptorOf(h));
    if (!m_fd) {
        Drop();
        return EMFILE;
    }
    return 0;
}

// A file's rights are its folder's: no mode to set again.
int FileReplacement::RestoreMode() { return 0; }

int FileReplacement::WriteInto() {
    if (Look(m_target) != m_seen) return kTargetChanged;
    UniqueFd own;
    int fd = m_hold;
    if (fd < 0) {
        // Shares reading with a hold on the input, which shares writing.
        const HANDLE h = CreateFileW(Win32Path(m_target).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return LastErrno();
        own.reset(DescriptorOf(h));
        if (!own) return EMFILE;
        fd = own.get();
    }
    const HANDLE target = HandleOf(fd);
    LARGE_INTEGER size{};
    LARGE_INTEGER old{};
    if (!GetFileSizeEx(HandleOf(m_fd.get()), &size) || !GetFileSizeEx(target, &old))
        return LastErrno();
    // All of it has room before the first old byte changes.
    if (size.QuadPart > old.QuadPart) {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile = size;
        if (!SetFileInformationByHandle(target, FileEndOfFileInfo, &end, sizeof end))
            return LastErrno();
    }
    if (::_lseeki64(m_fd.get(), 0, SEEK_SET) != 0 || ::_lseeki64(fd, 0, SEEK_SET) != 0)
        return errno;
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = m_calls.read(m_fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int err =
                WriteAll(fd, {buffer.data(), static_cast<std::size_t>(n)}, m_calls.write);
            err != 0)
            return err;
    }
    // A longer old text leaves no tail.
    if (!SetEndOfFile(target)) return LastErrno();
    if (m_calls.fsync(fd) != 0) return errno;
    m_newIdentity = IdentityOf(fd);
    return 0;
}

// Named from the start: MoveFileExW, written through, renames it.
int FileReplacement::GiveName() { return 0; }

// Wine refuses a rename over a file that this process holds open, whatever
// its share mode.
void FileReplacement::ReleaseHoldBeforeRename(UniqueFd& hold) {
    if (hold) m_calls.close(hold.release());
}

}  // namespace ziqiao
