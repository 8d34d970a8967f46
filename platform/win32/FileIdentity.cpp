#include "platform/FileIdentity.h"

#include <io.h>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
    return IdentityOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

std::optional<FileIdentity> IdentityOf(const ByteString& path) {
    // No access asked and every share allowed: a file held open without
    // sharing still answers. Backup semantics open folders too.
    const HANDLE h = CreateFileW(Win32Path(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> id = IdentityOfHandle(h);
    CloseHandle(h);
    return id;
}

}  // namespace ziqiao
