#include "platform/StdioFile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/FileAttributes.h"
#include "platform/win32/TemporaryFile.h"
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

// The temporary file's handle as a descriptor in `fd`; the file goes again
// when no descriptor can be had for it.
void AdoptTemporary(HANDLE h, ziqiao::UniqueFd& fd, ByteString& temporary, const ByteString& path) {
    fd.reset(DescriptorOf(h, true));
    if (fd) return;
    DeleteFileW(ziqiao::Utf16(temporary).c_str());
    temporary.clear();
    throw CFileException(CFileException::tooManyOpenFiles, EMFILE, path);
}

}  // namespace

CStdioFile::CStdioFile(const ByteString& path, unsigned flags, ziqiao::SystemCalls calls)
    : m_path(path),
      m_calls(std::move(calls)),
      m_writing((flags & modeWrite) != 0),
      m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
    const std::wstring wide = ziqiao::Utf16(path);
    const bool create = (flags & modeCreate) != 0;
    const DWORD found = GetFileAttributesW(wide.c_str());
    // A link is written through, in place.
    const bool replace =
        m_writing && create && (flags & modeReplace) != 0 &&
        !(found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
    const DWORD disposition = create && !replace ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE h = CreateFileW(wide.c_str(), m_writing ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND && replace) {
            const HANDLE temporary = ziqiao::CreateTemporaryFile(ziqiao::FolderOf(path),
                                                                 GENERIC_WRITE, 0, 0, m_temporary);
            if (temporary == INVALID_HANDLE_VALUE)
                RaiseError(GetLastError(), path, CFileException::genericException);
            AdoptTemporary(temporary, m_fd, m_temporary, path);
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
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_DISK &&
        (!GetFileInformationByHandle(h, &info) || !GetFileSizeEx(h, &size)))
        RaiseError(GetLastError(), path, CFileException::genericException);

    if (replace && type == FILE_TYPE_DISK && info.nNumberOfLinks == 1) {
        const HANDLE temporary = ziqiao::CreateTemporaryFile(
            ziqiao::FolderOf(path), GENERIC_WRITE, 0,
            info.dwFileAttributes & ziqiao::kCarriedAttributes, m_temporary);
        if (temporary != INVALID_HANDLE_VALUE) {
            // The target stays held, unshared, until the rename.
            m_targetFd = std::move(m_fd);
            AdoptTemporary(temporary, m_fd, m_temporary, path);
        } else if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_WRITE_PROTECT) {
            // A folder that takes no new file: the file itself may still be written.
            RaiseError(GetLastError(), path, CFileException::genericException);
        }
    }
    // Cut only now that the file is ours alone.
    if (!m_targetFd && m_writing && create && type == FILE_TYPE_DISK && size.QuadPart != 0 &&
        !SetEndOfFile(h))
        RaiseError(GetLastError(), path, CFileException::accessDenied);
    m_length = type == FILE_TYPE_DISK ? (m_writing ? 0 : size.QuadPart) : -1;
}

void CStdioFile::DropTemporary() {
    m_fd.reset();
    if (!m_temporary.empty()) {
        const int saved = errno;
        DeleteFileW(ziqiao::Utf16(m_temporary).c_str());
        errno = saved;
        m_temporary.clear();
    }
}

void CStdioFile::CommitTemporary() {
    // Wine refuses a rename over a file that this process holds open,
    // whatever its share mode: the hold ends just before the rename.
    if (m_targetFd) m_calls.close(m_targetFd.release());
    if (m_calls.rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        DropTemporary();
        Raise(err, CFileException::genericException);
    }
    m_temporary.clear();
}
