#include "cli/QuotedName.h"

#include <gtest/gtest.h>

#include <clocale>

#include "cli/LinkResolution.h"
#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// Sets LC_CTYPE for one test and puts it back.
class CtypeLocale {
public:
    explicit CtypeLocale(const char* name) : m_old(std::setlocale(LC_CTYPE, nullptr)) {
        m_set = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;
    bool Set() const { return m_set; }

private:
    ByteString m_old;
    bool m_set = false;
};

TEST(QuotedName, QuotedOnlyWhereAByteCannotBeShown) {
#ifndef _WIN32  // where Windows always shows UTF-8
    const CtypeLocale utf8("C.UTF-8");
    if (!utf8.Set()) GTEST_SKIP() << "no C.UTF-8 locale";
#endif
    struct Case {
        ByteString name, shown;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"with space's", "with space's"},
        {"桃花源.txt", "桃花源.txt"},
        {"bad\nname", "'bad'$'\\n''name'"},
        {"\nfirst", "$'\\n''first'"},
        {"last\r\t", "'last'$'\\r\\t'"},
        {"it's\x01", "'it'\\''s'$'\\001'"},
        {"\xA4\xA4.txt", "$'\\244\\244''.txt'"},  // BIG5 bytes, not UTF-8
        {"\x1b[31mred", "$'\\033''[31mred'"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedName(c.name), c.shown) << c.name;
}

#ifndef _WIN32  // the C locale, and symbolic links
TEST(QuotedName, InTheCLocaleEveryByteFrom0x80IsEscaped) {
    const CtypeLocale plain("C");
    EXPECT_EQ(QuotedName("a\xE6\xA1\x83"), "'a'$'\\346\\241\\203'");
    EXPECT_EQ(QuotedName("ascii"), "ascii");
}

// Links are followed as the kernel follows them; a dangling one leads to
// the file it names; one in a sticky world-writable folder only when its
// owner is the follower or the folder's.
TEST(LinkResolution, FollowsLinksAndRefusesTheStickyFolderOnes) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    WriteFile(dir / "real/a.txt", "a");
    ASSERT_EQ(::symlink("real/a.txt", (dir / "rel").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "rel").c_str(), (dir / "abs").c_str()), 0);
    ASSERT_EQ(::symlink("real", (dir / "folder").c_str()), 0);
    ASSERT_EQ(::symlink("real/new.txt", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
    struct Case {
        ByteString path, resolved;
        int error;
    };
    const Case cases[] = {
        {dir / "rel", dir / "real/a.txt", 0},
        {dir / "abs", dir / "real/a.txt", 0},
        {dir / "folder/../folder/a.txt", dir / "real/a.txt", 0},
        {dir / "./real//a.txt", dir / "real/a.txt", 0},
        {dir / "dangling", dir / "real/new.txt", 0},
        {dir / "missing/a.txt", "", ENOENT},
        {dir / "loop", "", ELOOP},
    };
    for (const Case& c : cases) {
        const ResolvedPath r = ResolveLinks(c.path);
        EXPECT_EQ(r.error, c.error) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(r.path, c.resolved) << c.path;
        }
    }

    ASSERT_EQ(::mkdir((dir / "sticky").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "sticky").c_str(), 01777), 0);
    ASSERT_EQ(::symlink((dir / "real/a.txt").c_str(), (dir / "sticky/mine").c_str()), 0);
    EXPECT_EQ(ResolveLinks(dir / "sticky/mine").error, 0);  // the follower's own
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    ASSERT_EQ(::symlink((dir / "real/a.txt").c_str(), (dir / "sticky/theirs").c_str()), 0);
    ASSERT_EQ(::lchown((dir / "sticky/theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ResolveLinks(dir / "sticky/theirs").error, EACCES);
    EXPECT_EQ(ResolveLinks(dir / "sticky/theirs/..").error, EACCES);
    // The same link in a sticky folder of its own owner is followed.
    ASSERT_EQ(::chown((dir / "sticky").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ResolveLinks(dir / "sticky/theirs").path, dir / "real/a.txt");
    EXPECT_EQ(ResolveLinks(dir / "sticky/mine").error, 0);
    // Without the sticky bit the same link is followed.
    ASSERT_EQ(::chmod((dir / "sticky").c_str(), 0777), 0);
    EXPECT_EQ(ResolveLinks(dir / "sticky/theirs").path, dir / "real/a.txt");
}

// The kernel's own links: a pipe behind /proc/self/fd is left for open() to
// follow; a file behind it is named by its path.
TEST(LinkResolution, TheKernelsOwnLinks) {
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int file = ::open((dir / "a.txt").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    const ResolvedPath pipe = ResolveLinks("/proc/self/fd/" + std::to_string(fds[0]));
    const ResolvedPath named = ResolveLinks("/proc/self/fd/" + std::to_string(file));
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(file);
    EXPECT_EQ(pipe.error, 0);
    EXPECT_TRUE(pipe.kernelLink);
    EXPECT_TRUE(pipe.path.starts_with("/proc/")) << pipe.path;
    EXPECT_EQ(named.error, 0);
    EXPECT_FALSE(named.kernelLink);
    EXPECT_EQ(named.path, dir / "a.txt");
}

#endif

}  // namespace
}  // namespace ziqiao::cli::test
