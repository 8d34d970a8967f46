#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ByteString.h"

extern char** environ;

// How a program started without a shell ended, and what it wrote to its
// standard output and standard error together.
struct ProcessRun {
    int status = -1;  // exit status, or -1 when a signal ended it
    ByteString output;
};

// Starts `program` (looked up on PATH when it names no folder) with `argv`,
// its first element included, so a test can give the program a name of its
// own; standard input is /dev/null.
inline ProcessRun RunProcess(const ByteString& program, std::vector<ByteString> argv) {
    const int out = ::memfd_create("process-output", MFD_CLOEXEC);
    if (out < 0) throw std::runtime_error("memfd_create failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    std::vector<char*> args;
    for (ByteString& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun run;
    if (spawned == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(out, buffer, sizeof buffer, at);
            if (n <= 0) break;
            run.output.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    } else {
        run.status = 127;  // as a shell reports a program it cannot start
    }
    ::close(out);
    return run;
}

// The temporary files that process `pid` is writing in `folder`: those
// named there, and the unnamed ones it holds open (Linux shows them as
// "FOLDER/#INODE (deleted)").
inline std::size_t TemporariesOf(pid_t pid, const ByteString& folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().native().starts_with(".ziqiao-")) ++count;
    const ByteString unnamed = std::filesystem::canonical(folder, ec).native() + "/#";
    const ByteString fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        const ByteString target = std::filesystem::read_symlink(entry.path(), ec).native();
        if (!ec && target.starts_with(unnamed) && target.ends_with(" (deleted)")) ++count;
    }
    return count;
}
