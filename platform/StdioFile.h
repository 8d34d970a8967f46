#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ByteString.h"
#include "platform/Exceptions.h"
#include "platform/SystemCalls.h"
#include "platform/UniqueFd.h"

// A buffered file with the framework's open flags. Bytes are
// never translated. Every file is held exclusively (a non-blocking flock;
// on Windows the share mode 0) for as long as it is open: a second open of
// the same file, from this process or another, fails with a sharing
// violation. A target is locked before it is cut to zero length, so a file
// held elsewhere is never cut. Failures raise CFileException with the cause
// taken from errno (on Windows, an open's from GetLastError).
//
// Only regular files and character devices are opened; anything else (a
// FIFO, a socket) is refused as access denied, without waiting on it.
// With modeReplace a regular target keeps its old contents until Close():
// the new ones go to a temporary file in its folder, which takes the
// target's mode, owner, group and extended attributes (its ACL) and is
// renamed over it once written and closed. A target that cannot be
// replaced so (other hard links, a symbolic link, a device, a folder that
// takes no new file, attributes that cannot be carried over) is written in
// place, as without the flag. On Windows the temporary file takes the
// target's hidden, system and archive flags (its rights come from the
// folder), the hold on the target ends just before the rename and the
// rename is MoveFileExW's, written through. Reads, writes, closes and
// renames go through `calls`, so that a test can make any of them fail.
class CStdioFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
        modeReplace = 0x10000,  // not the framework's: see above
    };

    CStdioFile(const ByteString& path, unsigned flags,
               ziqiao::SystemCalls calls = ziqiao::SystemCalls::Real());
    ~CStdioFile();  // closes; a failure here is dropped, so call Close() to see it
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Reads up to `count` bytes; fewer only at the end of the file, 0 there.
    std::size_t Read(void* buffer, std::size_t count);
    // Writes all of `count` bytes, or raises.
    void Write(const void* buffer, std::size_t count);
    // Writes out what is buffered and closes; raises on failure (cause from
    // errno, diskFull when the system gives none).
    void Close();

    // The size of the file when it was opened, or -1 when it has none (a pipe).
    std::int64_t GetLength() const { return m_length; }
    const ByteString& GetFilePath() const { return m_path; }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    void Flush();
    [[noreturn]] void Raise(int err, CFileException::Cause fallbackCause) const;

    // Sets up the temporary file for a replaced target; false to write in place.
    bool StartReplacing(const struct stat& st, bool exists);
    void DropTemporary();
    // The finished temporary file takes the target's place (the backend's part of Close).
    void CommitTemporary();

    ByteString m_path;
    ziqiao::SystemCalls m_calls;
    ziqiao::UniqueFd m_fd;        // where the bytes go (the temporary file when replacing)
    ziqiao::UniqueFd m_targetFd;  // the target itself while replacing, held locked
    ByteString m_temporary;
    bool m_writing = false;
    std::int64_t m_length = -1;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_begin = 0;  // read: next unread byte; write: unused
    std::size_t m_end = 0;    // read: end of buffered bytes; write: bytes waiting
};
