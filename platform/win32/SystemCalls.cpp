#include "platform/SystemCalls.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// Descriptors are the C runtime's, each over a Windows handle; the calls go
// to the handle directly, untranslated, and fail with errno set as on POSIX.
namespace ziqiao {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int Failed() {
    errno = ErrnoOfWin32Error(GetLastError());
    return -1;
}

// One call moves at most this much: a DWORD holds the count.
constexpr std::size_t kLargestTransfer = 1u << 30;

ssize_t ReadSome(int fd, void* buffer, std::size_t count) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD got = 0;
    if (!ReadFile(h, buffer, static_cast<DWORD>(std::min(count, kLargestTransfer)), &got,
                  nullptr)) {
        // The writing end of a pipe has gone: its end of file.
        if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
        return Failed();
    }
    return static_cast<ssize_t>(got);
}

ssize_t WriteSome(int fd, const void* buffer, std::size_t count) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD put = 0;
    if (!WriteFile(h, buffer, static_cast<DWORD>(std::min(count, kLargestTransfer)), &put, nullptr))
        return Failed();
    return static_cast<ssize_t>(put);
}

int FlushToDisk(int fd) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // A console or a pipe has nothing to flush to a disk.
    if (GetFileType(h) != FILE_TYPE_DISK) return 0;
    return FlushFileBuffers(h) ? 0 : Failed();
}

}  // namespace

SystemCalls SystemCalls::Real() {
    SystemCalls calls;
    calls.read = ReadSome;
    calls.write = WriteSome;
    calls.fsync = FlushToDisk;
    // Flushing a whole volume needs an administrator: the file's own flush.
    calls.syncfs = FlushToDisk;
    calls.close = [](int fd) { return ::_close(fd); };
    calls.rename = [](const char* from, const char* to) {
        return MoveFileExW(Win32Path(from).c_str(), Win32Path(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : Failed();
    };
    calls.now = [] { return Clock::now(); };
    return calls;
}

}  // namespace ziqiao
