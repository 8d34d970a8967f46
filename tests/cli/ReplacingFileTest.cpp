/*
 * Writes short contents through ReplacingFile in a temporary folder and checks the target's bytes,
 * the names left in the folder and, outside Windows, the mode bits. A case builds its SystemCalls
 * table first, hands it to the file object with the target path, then writes and either commits or
 * lets the object go out of scope. The final checks stand after that scope because the destructor
 * is part of what is tested. The failure cases swap one entry of the table and expect a
 * CFileException with the matching cause and the target's name.
 */
#include "cli/ReplacingFile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>

#include "platform/Exceptions.h"
#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// The span only views the string's bytes, so the string must outlive its use. A temporary made
// from a literal lives to the end of the whole call, which is long enough for Write.
std::span<const unsigned char> AsBytes(const ByteString& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

#ifndef _WIN32  // modes; on Windows the folder gives a new file its rights
// The mask drops the file type and keeps the permission, set-id and sticky bits: a regular file's
// 0100640 gives 0640. stat follows links, so a link's path gives the mode of its file.
mode_t ModeOf(const ByteString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(ReplacingFile, CommitReplacesAndKeepsThePermissions) {
    TempDir dir;
    WriteFile(dir / "a.txt", "old");
    // 0640 is not what a new file gets under the usual umask of 022, which is 0644, so a mode that
    // was merely defaulted would fail the check below.
    ASSERT_EQ(::chmod((dir / "a.txt").c_str(), 0640), 0);
    const SystemCalls calls = SystemCalls::Real();
    {
        ReplacingFile file(calls, dir / "a.txt");
        // Two writes must join in order into one file, "new " and then "contents".
        file.Write(AsBytes("new "));
        file.Write(AsBytes("contents"));
        EXPECT_EQ(ReadFile(dir / "a.txt"), "old");  // nothing changes before the commit
        file.Commit();
    }
    EXPECT_EQ(ReadFile(dir / "a.txt"), "new contents");
    EXPECT_EQ(ModeOf(dir / "a.txt"), 0640u);
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"});
}

#endif

TEST(ReplacingFile, WithoutCommitTheTargetStaysAndNothingIsLeft) {
    TempDir dir;
    WriteFile(dir / "a.txt", "old");
    const SystemCalls calls = SystemCalls::Real();
    {
        // No Commit follows, so leaving this block must give up the written bytes and, where the
        // temporary file has a name, remove it.
        ReplacingFile file(calls, dir / "a.txt");
        file.Write(AsBytes("half of it"));
#ifdef __linux__
        // Unnamed until it is put in place, so that a killed run leaves nothing.
        EXPECT_EQ(dir.Names().size(), 1u);
#else
        EXPECT_EQ(dir.Names().size(), 2u);  // the temporary file, beside the target
#endif
    }
    EXPECT_EQ(ReadFile(dir / "a.txt"), "old");
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"});
}

#ifndef _WIN32  // the umask and symbolic links
// 077 as well as the usual 022, which gives 0644 to a mode that ignores it.
TEST(ReplacingFile, NewFileGetsTheModeOfAnyNewFile) {
    // A new file asks for 0666 and the umask takes bits away: 0666 without 022 is 0644, 0666
    // without 077 is 0600.
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}};
    for (const auto& c : cases) {
        TempDir dir;
        // The umask belongs to the whole process, so the old one is kept here and put back once
        // the file is committed, before the checks.
        const mode_t mask = ::umask(c.umask);
        const SystemCalls calls = SystemCalls::Real();
        {
            ReplacingFile file(calls, dir / "new.txt");
            file.Write(AsBytes("x"));
            file.Commit();
        }
        ::umask(mask);
        EXPECT_EQ(ReadFile(dir / "new.txt"), "x");
        EXPECT_EQ(ModeOf(dir / "new.txt"), c.mode)
            << "umask " << std::oct << c.umask << ", mode " << ModeOf(dir / "new.txt");
    }
}

TEST(ReplacingFile, ALinkStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    WriteFile(dir / "real/a.txt", "old");
    ASSERT_EQ(::symlink("real/a.txt", (dir / "link").c_str()), 0);
    const SystemCalls calls = SystemCalls::Real();
    {
        ReplacingFile file(calls, dir / "link");
        file.Write(AsBytes("new"));
        file.Commit();
    }
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir / "real/a.txt"), "new");
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"link", "real"}));
}

#endif

TEST(ReplacingFile, AMissingFolderIsAnInvalidPath) {
    TempDir dir;
    const SystemCalls calls = SystemCalls::Real();
    try {
        // The constructor itself must throw, before anything is written, and the exception names
        // the path as it was given.
        ReplacingFile file(calls, dir / "missing/a.txt");
        FAIL() << "created a file in a missing folder";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badPath);
        EXPECT_EQ(e.m_strFileName, dir / "missing/a.txt");
    }
}

// Each step that can fail, failing as the system would: whatever fails, the
// old file is as it was and no temporary file is left behind.
TEST(ReplacingFile, AFailureAtAnyStepLeavesTheOldFile) {
    struct Case {
        const char* step;
        int err;
        int cause;
    };
    const Case cases[] = {
        {"write", ENOSPC, CFileException::diskFull},
        {"fsync", EIO, CFileException::hardIO},
#ifdef EDQUOT
        {"close", EDQUOT, CFileException::diskFull},
#else
        {"close", ENOSPC, CFileException::diskFull},
#endif
        {"rename", EACCES, CFileException::accessDenied},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", "old");
        SystemCalls calls = SystemCalls::Real();
        const SystemCalls real = SystemCalls::Real();
        const ByteString step = c.step;
        const int err = c.err;
        if (step == "write") {
            // Takes a little, then the device is full.
            calls.write = [err, &real, left = std::size_t{3}](int fd, const void* data,
                                                              std::size_t n) mutable -> ssize_t {
                if (left == 0) {
                    errno = err;
                    return -1;
                }
                const std::size_t take = std::min(n, left);
                left -= take;
                return real.write(fd, data, take);
            };
        } else if (step == "fsync") {
            calls.fsync = [err](int) {
                errno = err;
                return -1;
            };
        } else if (step == "close") {
            // As on a network file system: closed, but the last write failed.
            calls.close = [err, &real](int fd) {
                // The descriptor is really released before the failure is reported, and errno is
                // set afterwards because the real close could change it.
                real.close(fd);
                errno = err;
                return -1;
            };
        } else {
            // A rename comes after the contents are complete and needs a named source, so this
            // case also checks that this name is removed again.
            calls.rename = [err](const char*, const char*) {
                errno = err;
                return -1;
            };
        }
        try {
            ReplacingFile file(calls, dir / "a.txt");
            file.Write(AsBytes("the new contents"));
            file.Commit();
            // ADD_FAILURE records the failure without returning, so the checks below and the
            // remaining steps still run.
            ADD_FAILURE() << c.step << ": no failure";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.step;
            EXPECT_EQ(e.m_strFileName, dir / "a.txt") << c.step;
        }
        EXPECT_EQ(ReadFile(dir / "a.txt"), "old") << c.step;
        EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"}) << c.step;
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
