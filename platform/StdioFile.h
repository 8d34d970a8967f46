#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ByteString.h"
#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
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
// the new ones go through ziqiao::FileReplacement, which puts a new file in
// its place or, where none could stand for it as it is (other hard links, a
// symbolic link, a folder that takes no new file, an owner or attributes
// that cannot be carried over), writes them into it once room for all of
// them is reserved. The target stays held meanwhile (on Windows until just
// before the rename). Reads, writes, syncs, closes and renames go through
// `calls`, so that a test can make any of them fail.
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

    // Begins replacing the target, `hold` its descriptor (-1 for a new file).
    void StartReplacing(int hold);
    // Where the bytes go.
    int Out() const { return m_replacement ? m_replacement->Descriptor() : m_fd.get(); }

    ByteString m_path;
    ziqiao::SystemCalls m_calls;
    ziqiao::UniqueFd m_fd;  // the file opened: the target, held, while replacing
    std::optional<ziqiao::FileReplacement> m_replacement;
    bool m_writing = false;
    std::int64_t m_length = -1;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_begin = 0;  // read: next unread byte; write: unused
    std::size_t m_end = 0;    // read: end of buffered bytes; write: bytes waiting
};
