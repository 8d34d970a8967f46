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

#include "ByteString.h"
#include "CliMain.h"

namespace ziqiao::cli::test {

// The names in a folder, sorted: a temporary file left behind shows here.
inline std::vector<ByteString> NamesIn(const ByteString& folder) {
    std::vector<ByteString> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder for one test, removed afterwards.
class TempDir {
public:
    TempDir() {
        ByteString pattern = std::filesystem::temp_directory_path().string() + "/ziqiao-cli-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    ByteString operator/(const ByteString& name) const { return m_path + "/" + name; }
    const ByteString& path() const { return m_path; }

    std::vector<ByteString> Names() const { return NamesIn(m_path); }

private:
    ByteString m_path;
};

inline void WriteFile(const ByteString& path, const ByteString& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f.good()) throw std::runtime_error("cannot write " + path);
}

inline ByteString ReadFile(const ByteString& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f.good()) throw std::runtime_error("cannot read " + path);
    return ByteString(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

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

inline ByteString Bytes(std::initializer_list<unsigned> values) {
    ByteString bytes;
    for (const unsigned v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

}  // namespace ziqiao::cli::test
