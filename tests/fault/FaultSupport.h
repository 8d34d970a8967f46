#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ByteString.h"
#include "tests/support/Sanitizers.h"

namespace ziqiao::fault {

using ziqiao::testing::kAddressSanitizer;
using ziqiao::testing::kAddressSpaceLimitsWork;
using ziqiao::testing::kNoAddressLimitReason;

// ---- Child processes ------------------------------------------------------

// What a child sent back, and how it ended.
struct ChildResult {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    std::vector<ByteString> fields;

    bool Clean() const { return exited && status == 0; }
    ByteString Describe() const {
        return exited ? "exit " + std::to_string(status)
                      : "killed by signal " + std::to_string(status);
    }
};

namespace detail {
inline void WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ::_exit(120);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}
}  // namespace detail

// Runs `body` in a forked child and brings back the fields it filled in.
// The child ends with _exit, so nothing of the test framework runs twice.
inline ChildResult InChild(const std::function<void(std::vector<ByteString>&)>& body) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(channel[0]);
        std::vector<ByteString> fields;
        int code = 0;
        try {
            body(fields);
        } catch (...) {
            code = 121;  // an exception the body did not expect
        }
        for (const ByteString& f : fields) {
            const std::uint64_t n = f.size();
            detail::WriteAll(channel[1], reinterpret_cast<const char*>(&n), sizeof n);
            detail::WriteAll(channel[1], f.data(), f.size());
        }
        ::_exit(code);
    }
    ::close(channel[1]);
    ByteString all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildResult result;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    for (std::size_t at = 0; at + sizeof(std::uint64_t) <= all.size();) {
        std::uint64_t n = 0;
        std::memcpy(&n, all.data() + at, sizeof n);
        at += sizeof n;
        result.fields.push_back(all.substr(at, static_cast<std::size_t>(n)));
        at += static_cast<std::size_t>(n);
    }
    return result;
}

// ---- Faults the machine can produce ---------------------------------------

// Root reads through any permission bits. Without CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH it is held to them like anyone else. Dropped from the
// bounding set as well, so that a program this process starts does not get
// them back. For a child process only: this cannot be undone.
inline bool DropPermissionOverride() {
    if (::geteuid() != 0) return true;  // bits apply already
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    for (auto* set : {&data[0].effective, &data[0].permitted, &data[0].inheritable}) *set &= ~drop;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The lowest descriptor number that is free: with RLIMIT_NOFILE set to it,
// the next open fails with EMFILE.
inline int LowestFreeDescriptor() {
    const int fd = ::dup(0);
    if (fd >= 0) ::close(fd);
    return fd;
}

inline void LimitDescriptors(int count) {
    rlimit limit{static_cast<rlim_t>(count), static_cast<rlim_t>(count)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Caps the address space at what the process maps already plus `budget`.
// Free heap at the top, left by earlier work of a forked parent, goes
// first, so that it does not add to the budget.
inline void LimitAddressSpace(std::uint64_t budget) {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const auto size =
        static_cast<rlim_t>(pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + budget);
    rlimit limit{size, size};
    ::setrlimit(RLIMIT_AS, &limit);
}

// A small tmpfs in a mount namespace of this process's own, so that nothing
// outside the test sees it and it goes with the process. Needs the right to
// mount; `reason` says why there is none when mounting is refused.
class SmallTmpfs {
public:
    SmallTmpfs(const ByteString& where, const char* size) : m_path(where) {
        ::mkdir(where.c_str(), 0755);
        if (::unshare(CLONE_NEWNS) != 0) {
            m_reason = ByteString("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            return;
        }
        // Keep our mounts from propagating back to the rest of the system.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_reason = ByteString("making / private: ") + std::strerror(errno);
            return;
        }
        const ByteString options = ByteString("size=") + size + ",mode=0755";
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_reason = ByteString("mount -t tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const ByteString& Reason() const { return m_reason; }
    const ByteString& Path() const { return m_path; }

private:
    ByteString m_path;
    bool m_mounted = false;
    ByteString m_reason;
};

// ---- A program of ours, run for real ---------------------------------------

struct ProgramRun {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    ByteString out, err;

    ByteString Describe() const {
        return exited ? "exit " + std::to_string(status)
                      : "killed by signal " + std::to_string(status);
    }
};

struct ProgramCall {
    std::vector<ByteString> args;  // after the program name
    // Standard output: captured, or this file opened with these flags.
    ByteString stdoutPath;
    int stdoutFlags = O_WRONLY | O_CREAT | O_TRUNC;
    bool closeStreams = false;                // standard output and error closed
    std::function<void()> setup;              // in the child, before exec
    std::function<void(pid_t)> whileRunning;  // in the parent, while it runs
};

inline ByteString ReadAllFrom(int fd) {
    ByteString all;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

// Runs `path` with standard input from /dev/null; standard output and error
// go to anonymous files, so that a large output cannot block it.
inline ProgramRun RunProgram(const ByteString& path, const ProgramCall& call) {
    const int out = ::memfd_create("stdout", MFD_CLOEXEC);
    const int err = ::memfd_create("stderr", MFD_CLOEXEC);
    if (out < 0 || err < 0) throw std::runtime_error("memfd_create failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int to =
            call.stdoutPath.empty() ? out : ::open(call.stdoutPath.c_str(), call.stdoutFlags, 0644);
        if (in < 0 || to < 0 || ::dup2(in, 0) < 0 || ::dup2(to, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        // Only the three streams go with it: what the test runner left open
        // would change how many descriptors the program has.
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        if (call.closeStreams) {
            ::close(1);
            ::close(2);
        }
        if (call.setup) call.setup();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const ByteString& a : call.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    if (call.whileRunning) call.whileRunning(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    run.out = ReadAllFrom(out);
    run.err = ReadAllFrom(err);
    ::close(out);
    ::close(err);
    return run;
}

// Opens the writing end of a FIFO once the program has opened its reading
// end; -1 if the program ended first.
inline int OpenFifoWriter(const ByteString& fifo, pid_t reader) {
    for (;;) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);
            return fd;
        }
        if (errno != ENXIO) return -1;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(reader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == reader)
            return -1;  // ended without opening it
        ::usleep(1000);
    }
}

// ---- What is on disk --------------------------------------------------------

// The bytes of a file (where a link leads); none when there is nothing at
// `path`. A folder, a device, or a file that cannot be read gives a marker
// that no real contents equal.
inline std::optional<ByteString> Contents(const ByteString& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return ByteString("\0<folder>", 9);
    if (!S_ISREG(st.st_mode)) return ByteString("\0<not a file>", 14);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ByteString("\0<cannot open>", 14);
    ByteString bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes = ByteString("\0<read fails>", 13);
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The state of a target against what it held before and what a complete
// run writes: one of absent, untouched, empty, partial, complete, other.
struct TargetState {
    enum Kind { Absent, Untouched, Empty, Partial, Complete, Other } kind;
    std::size_t size = 0;
    std::size_t expected = 0;

    ByteString Describe() const {
        switch (kind) {
            case Absent:
                return "absent";
            case Untouched:
                return "untouched";
            case Empty:
                return "empty";
            case Partial:
                return "partial: first " + std::to_string(size) + " of " +
                       std::to_string(expected) + " bytes";
            case Complete:
                return "complete (" + std::to_string(size) + " bytes)";
            case Other:
                return "OTHER: " + std::to_string(size) + " bytes, not a prefix";
        }
        return "?";
    }
};

inline TargetState StateOf(const std::optional<ByteString>& now,
                           const std::optional<ByteString>& before, const ByteString& complete) {
    if (!now) return {TargetState::Absent, 0, complete.size()};
    if (before && *now == *before && !before->empty())
        return {TargetState::Untouched, now->size(), complete.size()};
    if (*now == complete) return {TargetState::Complete, now->size(), complete.size()};
    if (now->empty()) return {TargetState::Empty, 0, complete.size()};
    if (complete.compare(0, now->size(), *now) == 0)
        return {TargetState::Partial, now->size(), complete.size()};
    return {TargetState::Other, now->size(), complete.size()};
}

// ---- The printed matrix -----------------------------------------------------

struct MatrixRow {
    ByteString fault;
    ByteString program;
    ByteString outcome;  // the message and its icon, or the exit status and stderr line
    ByteString source;   // after the run
    ByteString target;   // after the run
    enum Result { Pass, Fail, Skipped } result = Pass;
};

// Columns of terminal cells: a hanzi or a full-width sign takes two.
inline std::size_t DisplayWidth(const ByteString& s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = b;
        std::size_t n = 1;
        if (b >= 0xF0 && i + 3 < s.size()) {
            cp = (b & 0x07u) << 18 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12 |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            n = 4;
        } else if (b >= 0xE0 && i + 2 < s.size()) {
            cp = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            n = 3;
        } else if (b >= 0xC0 && i + 1 < s.size()) {
            cp = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            n = 2;
        }
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6);
        width += wide ? 2 : 1;
        i += n;
    }
    return width;
}

inline void PrintMatrix(std::ostream& os, const std::vector<MatrixRow>& rows) {
    const char* heads[] = {"fault",        "program",      "message or exit status",
                           "source after", "target after", "pass"};
    auto cells = [](const MatrixRow& r) -> std::vector<ByteString> {
        return {
            r.fault,
            r.program,
            r.outcome,
            r.source,
            r.target,
            r.result == MatrixRow::Pass ? "pass" : r.result == MatrixRow::Fail ? "FAIL" : "skipped"};
    };
    std::vector<std::size_t> widths;
    for (const char* h : heads) widths.push_back(DisplayWidth(h));
    for (const MatrixRow& r : rows) {
        const auto c = cells(r);
        for (std::size_t i = 0; i < c.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(c[i]));
    }
    auto line = [&](const std::vector<ByteString>& c) {
        os << "|";
        for (std::size_t i = 0; i < c.size(); ++i)
            os << " " << c[i] << ByteString(widths[i] - DisplayWidth(c[i]), ' ') << " |";
        os << "\n";
    };
    line({heads[0], heads[1], heads[2], heads[3], heads[4], heads[5]});
    os << "|";
    for (std::size_t w : widths) os << ByteString(w + 2, '-') << "|";
    os << "\n";
    for (const MatrixRow& r : rows) line(cells(r));
    os.flush();
}

// `text` with every occurrence of `from` replaced by `to`.
inline ByteString ReplaceAll(ByteString text, const ByteString& from, const ByteString& to) {
    if (from.empty()) return text;
    for (auto at = text.find(from); at != ByteString::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace ziqiao::fault
