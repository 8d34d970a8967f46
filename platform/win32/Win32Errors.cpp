/*
 * Three fixed switches translate failures between Windows error codes, CFileException causes and
 * errno values. They keep no state and never call GetLastError themselves, so a caller must fetch
 * the code before another system call replaces it. Both tables that start from a Windows code
 * merge several codes into one result; the way back from errno therefore gives one representative,
 * not necessarily the code that first failed.
 */
#include "platform/win32/Win32Errors.h"

#include <windows.h>

#include <cerrno>

namespace ziqiao {

// A code without a case gives genericException, which RaiseError in StdioFile.cpp replaces, like
// none, with the fallback cause its caller chose.
CFileException::Cause CauseOfWin32Error(unsigned long error) {
    switch (error) {
        case ERROR_SUCCESS:
            return CFileException::none;
        case ERROR_FILE_NOT_FOUND:
            return CFileException::fileNotFound;
        // A missing folder counts as a bad path here, apart from a missing file, while
        // ErrnoOfWin32Error makes both ENOENT.
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return CFileException::badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return CFileException::tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_NETWORK_ACCESS_DENIED:
            return CFileException::accessDenied;
        case ERROR_INVALID_HANDLE:
            return CFileException::invalidFile;
        case ERROR_SHARING_VIOLATION:
            return CFileException::sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return CFileException::lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return CFileException::diskFull;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return CFileException::badSeek;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return CFileException::hardIO;
        // Only this table knows the code: ErrnoOfWin32Error lets it fall to EINVAL.
        case ERROR_HANDLE_EOF:
            return CFileException::endOfFile;
        default:
            return CFileException::genericException;
    }
}

int ErrnoOfWin32Error(unsigned long error) {
    switch (error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        // The codes that share badPath above part here into ENOENT, ENOTDIR and ENAMETOOLONG.
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_SHARING_VIOLATION:
            return EWOULDBLOCK;
        case ERROR_LOCK_VIOLATION:
            return ENOLCK;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return ESPIPE;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return EIO;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        // A read from a pipe whose writer has gone does not get this far: ReadSome reports it as
        // end of file first.
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        // FileReplacement::WriteInto repeats a read that fails with EINTR, so an aborted read is
        // tried again rather than reported.
        case ERROR_OPERATION_ABORTED:
            return EINTR;
        default:
            return EINVAL;
    }
}

// Each value returned for a listed errno must map back to that errno in ErrnoOfWin32Error, so
// change the two together. The other direction may lose detail: ERROR_PATH_NOT_FOUND becomes
// ENOENT, which comes back as ERROR_FILE_NOT_FOUND.
unsigned long Win32ErrorOfErrno(int err) {
    switch (err) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_DIRECTORY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EWOULDBLOCK:
            return ERROR_SHARING_VIOLATION;
        case ENOLCK:
            return ERROR_LOCK_VIOLATION;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case ESPIPE:
            return ERROR_SEEK_ON_DEVICE;
        case EIO:
            return ERROR_IO_DEVICE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case EINTR:
            return ERROR_OPERATION_ABORTED;
        // ErrnoOfWin32Error has no case for this code; its default gives EINVAL, which keeps the
        // round trip whole.
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            return 0;  // EISDIR and the like: Windows has no word of its own
    }
}

}  // namespace ziqiao
