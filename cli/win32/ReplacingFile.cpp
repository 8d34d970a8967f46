#include "cli/ReplacingFile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "cli/InterruptCleanup.h"
#include "cli/LinkResolution.h"
#include "platform/Exceptions.h"
#include "platform/FileAttributes.h"
#include "platform/win32/TemporaryFile.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// The temporary file is renamed over the target by MoveFileExW, which
// keeps nothing of the old file but its name. What a replaced file keeps of
// its own is its attributes; its rights are its folder's, as for any new file.
// A read-only file is not replaced.
namespace ziqiao::cli {
namespace {

int LastErrno() { return ErrnoOfWin32Error(GetLastError()); }

// A descriptor that owns `h`, or -1 (`h` closed then).
int DescriptorOf(HANDLE h) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

}  // namespace

ReplacingFile::ReplacingFile(const SystemCalls& calls, ByteString target, bool lockTarget,
                             bool writeInto)
    : m_calls(calls), m_name(std::move(target)) {
    ResolvedPath resolved = ResolveLinks(m_name);
    if (resolved.error != 0) Raise(resolved.error);
    m_target = std::move(resolved.path);
    const std::wstring wide = Utf16(m_target);
    if (lockTarget) {
        // Shares nothing, so that no one else has the file while it is
        // replaced; writing is shared only with the write into it.
        const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, writeInto ? FILE_SHARE_WRITE : 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            m_targetLock.reset(DescriptorOf(h));
        else if (GetLastError() == ERROR_SHARING_VIOLATION)
            Raise(EWOULDBLOCK);
    }

    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool exists = GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) &&
                        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Windows itself refuses to rename over a read-only file; Wine would not.
    if (exists && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) Raise(EACCES);
    const DWORD attributes = exists ? data.dwFileAttributes & kCarriedAttributes : 0;
    const HANDLE h = CreateTemporaryFile(FolderOf(m_target), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_DELETE, attributes, m_temporary.path);
    if (h == INVALID_HANDLE_VALUE) Raise(LastErrno());
    m_temporary.fd.reset(DescriptorOf(h));
    if (!m_temporary.fd) Raise(EMFILE);  // the temporary file goes with m_temporary
    AddPendingTemporary(m_temporary.path.c_str());

    if (!exists) return;
    m_writeInto = writeInto;
    const HANDLE info =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION file;
    if (info != INVALID_HANDLE_VALUE && GetFileInformationByHandle(info, &file))
        m_otherLinks = file.nNumberOfLinks > 1 ? file.nNumberOfLinks - 1 : 0;
    if (info != INVALID_HANDLE_VALUE) CloseHandle(info);
}

ReplacingFile::Temporary::~Temporary() {
    // Still open: Commit never got as far as closing.
    fd.reset();
    if (!path.empty()) {
        DeleteFileW(Utf16(path).c_str());
        RemovePendingTemporary(path.c_str());
    }
}

void ReplacingFile::WriteInto() {
    // Shares reading with the hold on the input, which shares writing.
    const HANDLE h = CreateFileW(Utf16(m_target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Raise(LastErrno());
    const UniqueFd target(DescriptorOf(h));
    if (!target) Raise(EMFILE);
    const int from = m_temporary.fd.get();
    if (::_lseeki64(from, 0, SEEK_SET) != 0) Raise(errno);
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = m_calls.read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Raise(errno);
        if (n == 0) break;
        WriteOrRaise(m_calls, target.get(), {buffer.data(), static_cast<std::size_t>(n)}, m_name);
    }
    if (!SetEndOfFile(h)) Raise(LastErrno());
    if (m_sync && m_calls.fsync(target.get()) != 0) Raise(errno);
    // The temporary file goes with this object.
}

}  // namespace ziqiao::cli
