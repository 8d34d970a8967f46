#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ByteString.h"
#include "platform/UniqueFd.h"

#ifdef _WIN32
#include <random>

// Names are UTF-8 here; a narrow path on Windows would be the ANSI code page's.
inline std::filesystem::path FsPath(const ByteString& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline ByteString Utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return ByteString(name.begin(), name.end());
}
#else
// The bytes of a name, as the system has them.
inline std::filesystem::path FsPath(const ByteString& name) { return name; }
inline ByteString Utf8Name(const std::filesystem::path& path) { return path.string(); }
#endif

// The names in a folder, sorted: a temporary file left behind shows here.
inline std::vector<ByteString> NamesIn(const ByteString& folder) {
    std::vector<ByteString> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
        names.push_back(Utf8Name(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder for one test, removed afterwards.
class TempDir {
public:
    TempDir() {
#ifdef _WIN32
        std::random_device random;
        for (;;) {
            const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                                 ("ziqiao-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(folder)) {
                m_path = Utf8Name(folder);
                break;
            }
        }
#else
        ByteString pattern =
            std::filesystem::temp_directory_path().string() + "/ziqiao-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FsPath(m_path), ec);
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
    std::ofstream f(FsPath(path), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
}

inline ByteString ReadFile(const ByteString& path) {
    std::ifstream f(FsPath(path), std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool Exists(const ByteString& path) { return std::filesystem::exists(FsPath(path)); }

#ifndef _WIN32

// Another process that holds a lock on a file until destroyed: exclusive as
// a writer's, or LOCK_SH as another reader's.
class LockHolder {
public:
    explicit LockHolder(const ByteString& path, int operation = LOCK_EX) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
        ziqiao::UniqueFd reading(ends[0]), writing(ends[1]);
        m_pid = ::fork();
        if (m_pid == 0) {
            reading.reset();
            const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
            const char ok = fd >= 0 && ::flock(fd, operation) == 0 ? 'y' : 'n';
            if (::write(writing.get(), &ok, 1) != 1) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        // Without a writer left here, a child that died gives end of file.
        writing.reset();
        char ok = 'n';
        if (::read(reading.get(), &ok, 1) != 1 || ok != 'y')
            throw std::runtime_error("lock failed");
    }
    ~LockHolder() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    pid_t m_pid = -1;
};
#endif
