/*
 * Runs the command-line program inside the test process and returns its status with the bytes it
 * wrote. RunWith puts the input into a MemoryFile, passes its descriptor and those of two empty
 * ones to RunCli as the standard streams, and reads the two back when RunCli returns. MemoryFile
 * has one form for Windows and one for memfd_create, with the same interface, so the tests need
 * not know which is in use.
 */
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "cli/CliMain.h"
#include "platform/ByteString.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileHelpers.h"

namespace ziqiao::cli::test {

// Temporary folders, whole-file and byte helpers are the shared ones.
using ::Bytes;
using ::NamesIn;
using ::ReadFile;
using ::TempDir;
using ::WriteFile;

#ifdef _WIN32
// A temporary file that goes when closed, standing in for one of the
// process's streams.
class MemoryFile {
public:
    // Leaves the file filled and rewound, ready to be read from its start.
    explicit MemoryFile(const ByteString& contents = {}) {
        wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
        // With 0 as its number GetTempFileNameW creates the file to reserve the name, which is why
        // CREATE_ALWAYS below opens a file that already exists.
        if (GetTempPathW(MAX_PATH + 1, folder) == 0 ||
            GetTempFileNameW(folder, L"cli", 0, name) == 0)
            throw std::runtime_error("no temporary file name");
        m_handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr);
        if (m_handle == INVALID_HANDLE_VALUE) throw std::runtime_error("temporary file failed");
        DWORD put = 0;
        if (!contents.empty() && (!WriteFile(m_handle, contents.data(),
                                             static_cast<DWORD>(contents.size()), &put, nullptr) ||
                                  put != contents.size()))
            throw std::runtime_error("temporary file write failed");
        // The write moved the file pointer to the end, where a reader would find nothing.
        SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN);
        // The descriptor takes over the handle, so _close in the destructor closes both and
        // thereby deletes the file. _O_BINARY keeps line ends as they are.
        m_fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(m_handle), _O_BINARY);
        if (m_fd < 0) throw std::runtime_error("no descriptor");
    }
    ~MemoryFile() { ::_close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }
    ByteString Contents() const {
        ByteString bytes;
        char buffer[65536];
        for (std::uint64_t at = 0;;) {
            // The offset goes with each read, so reading starts at 0 wherever the program's
            // writing left the file pointer. The 64-bit offset is split in two halves: 0x100000001
            // gives 1 and 1.
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            // Reading at the end with an offset may report failure rather than 0 bytes, so both
            // end the loop.
            if (!ReadFile(m_handle, buffer, sizeof buffer, &got, &where) || got == 0) break;
            bytes.append(buffer, got);
            at += got;
        }
        return bytes;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    int m_fd = -1;
};
#else
// An anonymous in-memory file standing in for one of the process's streams.
class MemoryFile {
public:
    // MFD_CLOEXEC keeps the descriptor out of programs that a test starts.
    explicit MemoryFile(const ByteString& contents = {})
        : m_fd(::memfd_create("cli", MFD_CLOEXEC)) {
        if (m_fd < 0) throw std::runtime_error("memfd_create failed");
        // A short write counts as a failure too, so a test never runs on part of its input.
        if (!contents.empty() && ::write(m_fd, contents.data(), contents.size()) !=
                                     static_cast<ssize_t>(contents.size()))
            throw std::runtime_error("memfd write failed");
        ::lseek(m_fd, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }
    ByteString Contents() const {
        ByteString bytes;
        char buffer[65536];
        for (off_t at = 0;;) {
            // pread leaves the shared file offset alone, so Contents does not disturb where the
            // program would write next.
            const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        return bytes;
    }

private:
    int m_fd;
};

#endif

struct CliResult {
    int status;
    ByteString out;
    ByteString err;
};

// Runs the program in this process with `input` as standard input.
inline CliResult RunWith(const std::vector<ByteString>& args, const ByteString& input = {},
                         const SystemCalls& calls = SystemCalls::Real(), bool terminal = false) {
    // All three stay open until their contents have been copied into the result.
    MemoryFile in(input), out, err;
    const CliStreams streams{in.fd(), out.fd(), err.fd(), terminal};
    const int status = RunCli(args, streams, calls);
    return {status, out.Contents(), err.Contents()};
}
inline CliResult RunWith(std::initializer_list<ByteString> args, const ByteString& input = {},
                         const SystemCalls& calls = SystemCalls::Real(), bool terminal = false) {
    // The explicit vector selects the overload above; passing args itself would make this function
    // call itself.
    return RunWith(std::vector<ByteString>(args), input, calls, terminal);
}

// A message without the characters shown beside "U+XXXX" where the system
// can write them ("镕 U+9555" -> "U+9555"), which differ by platform and locale.
inline ByteString WithoutShownCharacters(ByteString text) {
    // Goes on from at + 1, so a place where nothing was erased is not found again.
    for (std::size_t at = text.find(" U+"); at != ByteString::npos; at = text.find(" U+", at + 1)) {
        std::size_t start = at;
        while (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) --start;
        // Erases the bytes of 0x80 and above that stand before the space, and the space with them.
        // For "镕 U+9555" at is 3 and start 0, so 4 bytes go and "U+9555" stays. After an ASCII
        // letter start equals at, and the text is left as it is.
        if (start < at) {
            text.erase(start, at + 1 - start);
            at = start;
        }
    }
    return text;
}

}  // namespace ziqiao::cli::test
