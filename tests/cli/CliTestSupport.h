#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// An anonymous in-memory file standing in for one of the process's streams.
class MemoryFile {
public:
    explicit MemoryFile(const ByteString& contents = {})
        : m_fd(::memfd_create("cli", MFD_CLOEXEC)) {
        if (m_fd < 0) throw std::runtime_error("memfd_create failed");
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

struct CliResult {
    int status;
    ByteString out;
    ByteString err;
};

// Runs the program in this process with `input` as standard input.
inline CliResult RunWith(const std::vector<ByteString>& args, const ByteString& input = {},
                         const SystemCalls& calls = SystemCalls::Real(), bool terminal = false) {
    MemoryFile in(input), out, err;
    const CliStreams streams{in.fd(), out.fd(), err.fd(), terminal};
    const int status = RunCli(args, streams, calls);
    return {status, out.Contents(), err.Contents()};
}
inline CliResult RunWith(std::initializer_list<ByteString> args, const ByteString& input = {},
                         const SystemCalls& calls = SystemCalls::Real(), bool terminal = false) {
    return RunWith(std::vector<ByteString>(args), input, calls, terminal);
}

}  // namespace ziqiao::cli::test
