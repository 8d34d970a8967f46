#include "platform/StdioFile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"

// Every file is opened without sharing (share mode 0): while it is held, any
// other open of it, in this process or another, fails natively with a
// sharing violation. The handle then becomes a C runtime descriptor in
// binary mode, so that the shared buffering and the SystemCalls seam work on
// it as on POSIX.
namespace {

[[noreturn]] void RaiseError(DWORD error, const ByteString& path,
                             CFileException::Cause fallbackCause) {
    CFileException::Cause cause = ziqiao::CauseOfWin32Error(error);
    if (cause == CFileException::none || cause == CFileException::genericException)
        cause = fallbackCause;
    throw CFileException(cause, static_cast<int>(error), path);
}

// A descriptor that owns `h` from now on, or -1 (`h` closed then).
int DescriptorOf(HANDLE h, bool writing) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h),
                                     _O_BINARY | (writing ? 0 : _O_RDONLY));
    if (fd < 0) CloseHandle(h);
    return fd;
}

}  // namespace

CStdioFile::CStdioFile(const ByteString& path, unsigned flags, ziqiao::SystemCalls calls)
    : m_path(path),
      m_calls(std::move(calls)),
      m_writing((flags & modeWrite) != 0),
      m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
    const std::wstring wide = ziqiao::Win32Path(path);
    const bool create = (flags & modeCreate) != 0;
    const bool replace = m_writing && create && (flags & modeReplace) != 0;
    const DWORD disposition = create && !replace ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE h = CreateFileW(wide.c_str(), m_writing ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND && replace) {
            StartReplacing(-1);
            m_length = 0;
            return;
        }
        RaiseError(error, path, CFileException::genericException);
    }
    m_fd.reset(DescriptorOf(h, m_writing));
    if (!m_fd) throw CFileException(CFileException::tooManyOpenFiles, EMFILE, path);

    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR)
        RaiseError(ERROR_ACCESS_DENIED, path, CFileException::accessDenied);
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_DISK && !GetFileSizeEx(h, &size))
        RaiseError(GetLastError(), path, CFileException::genericException);
    // The target stays held, unshared, until just before the rename.
    if (replace && type == FILE_TYPE_DISK)
        StartReplacing(m_fd.get());
    else if (m_writing && create && type == FILE_TYPE_DISK && size.QuadPart != 0 &&
             !SetEndOfFile(h))  // cut only now that the file is ours alone
        RaiseError(GetLastError(), path, CFileException::accessDenied);
    m_length = type == FILE_TYPE_DISK ? (m_writing ? 0 : size.QuadPart) : -1;
}
