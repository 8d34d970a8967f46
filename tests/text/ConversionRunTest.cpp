/*
 * Runs the converter core on real files in a temporary folder and checks the written bytes, the
 * run's outcome and the message boxes it raised. The fixture feeds the core the linked-in tables,
 * and a test picks the paths and then runs through the window's command dispatch, so a failure
 * shows as a recorded box and no outcome. Successful runs go through a helper that writes the
 * source, converts and reads the target back. Other tests prepare locks, links, devices or a
 * capped address space first, then check both the report and what was left on disk. The core
 * persists between runs within one test, so its paths, direction and text carry over unless set
 * again.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <optional>

#include "framework/WinApp.h"
#include "resources/posix/ExecutableResources.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/Process.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestTables.h"
#include "text/ConverterCore.h"

namespace {

using ziqiao::MessageBoxRequest;

// Shared set-up for the tests below: call Choose, then Run, then look at `outcome`,
// `t.boxes.shown` and the files. Convert does all of that for a plain successful run.
class ConversionRunTest : public ::testing::Test {
protected:
    // FixedTables keeps its own copy of the table pointers, so a test may later give the core
    // another source without touching `t`.
    ConversionRunTest() { core.SetTableSource(FixedTables(t.tables)); }
    void Choose(const ByteString& source, const ByteString& target) {
        // The shown path equals the real one here, so a report can be compared with the path a
        // test passed in.
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
    }
    // Runs the conversion as the window's command dispatch does.
    void Run() {
        // Both are cleared first, so that a box or an outcome from an earlier run cannot satisfy
        // this run's checks.
        t.boxes.shown.clear();
        outcome.reset();
        // An exception out of RunConversion skips the assignment, which leaves `outcome` empty;
        // the dispatch turns the exception into a message box.
        ziqiao::DispatchCommand([this] { outcome = core.RunConversion(); });
    }
    // Runs the conversion in a child process whose address space is capped at
    // 256 MiB beyond what it holds already, and gives back whether `holds` was
    // true there afterwards.
    template <class Check>
    bool HoldsAfterACappedRun(Check holds) {
        // The child works on its own copy of the fixture: boxes and core state it changes never
        // reach the parent, so `holds` has to be evaluated in the child and comes back as an exit
        // status.
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::ifstream statm("/proc/self/statm");
            unsigned long pages = 0;
            // The first number in statm is the total program size in pages. With 4 KiB pages, 5000
            // of them give a cap of 20,480,000 + 268,435,456 bytes.
            statm >> pages;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = pages * 4096 + (256u << 20);
            ::setrlimit(RLIMIT_AS, &limit);
            // The child then leaves by _exit, which runs no destructors, so the temporary folder
            // remains the parent's to clean up.
            Run();
            ::_exit(holds() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal counts as a failed check, not as a pass.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ByteString Convert(const ByteString& bytes, ConversionDirection direction = ToSimplified) {
        WriteFile(dir / "in.txt", bytes);
        Choose(dir / "in.txt", dir / "out.txt");
        core.m_nDirection = direction;
        Run();
        EXPECT_EQ(outcome, ziqiao::RunOutcome::Converted);
        EXPECT_TRUE(t.boxes.shown.empty());
        return ReadFile(dir / "out.txt");
    }
    // The one box of a failed run: its text and icon.
    void ExpectFailure(const ByteString& text, unsigned type = MB_OK | MB_ICONSTOP) {
        // An ASSERT here returns from this helper alone; the calling test goes on with its next
        // check.
        EXPECT_EQ(outcome, std::nullopt) << "a failure leaves as an exception";
        ASSERT_EQ(t.boxes.shown.size(), 1u) << "expected exactly the failure report";
        EXPECT_EQ(t.boxes.shown[0].text, text);
        EXPECT_EQ(t.boxes.shown[0].type, type);
    }

    // Members are built in this order and destroyed in reverse: the recorder inside `t` is
    // installed before the core exists and outlives it.
    TempDir dir;
    TestTables t;
    ziqiao::ConverterCore core;
    std::optional<ziqiao::RunOutcome> outcome;  // none where the run failed
};

// One source and the exact bytes expected for it; `name` becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct RunCase {
    const char* name;
    ByteString source;
    ByteString target;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunOutputTest : public ConversionRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunOutputTest, WritesLinesWithCrLf) {
    EXPECT_EQ(Convert(GetParam().source), GetParam().target);
}

ByteString Repeat(char c, std::size_t n) { return ByteString(n, c); }

// A zero byte early in a long line would cut the output to 10 bytes if any step treated the text
// as a C string.
ByteString WithZeroAt10() {
    ByteString s(600, 'a');
    s[10] = '\0';
    return s;
}

// The run adds one line feed to the source before splitting. So "" is one empty line, "a\r\n"
// becomes "a" and an empty line, and the last CR of "a\rb\r" stands before the added feed and is
// dropped while the inner one stays. In PairAcrossPieceBoundary the 253 letters put the lead byte
// at position 254 and its trail at 255, on either side of a 254-byte piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunOutputTest,
    ::testing::Values(RunCase{"EmptySource", "", "\r\n"},
                      RunCase{"EndsInLineBreak", "a\r\n", "a\r\n\r\n"},
                      RunCase{"LastLineWithoutBreak", "ab", "ab\r\n"},
                      RunCase{"BareLineFeeds", "a\nb\n", "a\r\nb\r\n\r\n"},
                      RunCase{"Tabs", "\ta\tb", "        a        b\r\n"},
                      RunCase{"BareCarriageReturns", "a\rb\r", "a\rb\r\n"},
                      RunCase{"OnePiece", Repeat('x', 254), Repeat('x', 254) + "\r\n"},
                      RunCase{"TwoPieces", Repeat('y', 508), Repeat('y', 508) + "\r\n"},
                      RunCase{"ZeroBytesKept", WithZeroAt10(), WithZeroAt10() + "\r\n"},
                      RunCase{"PairAcrossPieceBoundary", Repeat('z', 253) + Bytes({0xB0, 0xEA}),
                              Repeat('z', 253) + Bytes({0xB9, 0xFA}) + "\r\n"},
                      RunCase{"Big5Hanzi", Bytes({0x41, 0xB0, 0xEA, 0x20, 0xBB, 0x4F, 0x0D, 0x0A}),
                              Bytes({0x41, 0xB9, 0xFA, 0x20, 0xCC, 0xA8, 0x0D, 0x0A, 0x0D, 0x0A})}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConversionRunTest, ToTraditionalUsesGbTable) {
    // The second result has the trail 0x5E, below 0xA1: such a code exists in BIG5 but not in
    // GB2312.
    EXPECT_EQ(Convert(Bytes({0xB9, 0xFA, 0xCC, 0xE5}), ToTraditional),
              Bytes({0xB0, 0xEA, 0xCA, 0x5E, 0x0D, 0x0A}));
}

TEST_F(ConversionRunTest, SecondRunReadsSourceAfresh) {
    EXPECT_EQ(Convert("one\n"), "one\r\n\r\n");
    Run();
    EXPECT_EQ(ReadFile(dir / "out.txt"), "one\r\n\r\n");
    WriteFile(dir / "in.txt", "two");
    Run();
    EXPECT_EQ(ReadFile(dir / "out.txt"), "two\r\n");
    // After a run the core's text is the converted output, so a run that appended to it or reused
    // it would show "one" here.
    EXPECT_EQ(core.m_strText, "two\r\n");
    EXPECT_EQ(core.m_nLineCount, 1);
}

TEST_F(ConversionRunTest, ExistingTargetIsReplaced) {
    // The old contents are far longer than the new, so any tail left over would show.
    WriteFile(dir / "out.txt", Repeat('q', 10000));
    EXPECT_EQ(Convert("new"), "new\r\n");
}

// The bytes of an extended attribute, or "none".
ByteString Attribute(const ByteString& path, const char* name) {
    char value[4096];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? ByteString("none") : ByteString(value, static_cast<std::size_t>(n));
}

// A replaced target: new contents under a new inode, and the same mode,
// owner, group and ACL, so nobody gains or loses access to it.
TEST_F(ConversionRunTest, ReplacedTargetKeepsModeOwnerGroupAndAcl) {
    const ByteString out = dir / "out.txt";
    WriteFile(out, "old");
    ::chmod(out.c_str(), 0640);
    // A missing setfacl gives status 127 and also skips. With an ACL, the group bits of the mode
    // show the mask, r here, while the owning group itself has no access; carrying over the mode
    // alone would therefore let the group read.
    if (RunProcess("setfacl", {"setfacl", "-m", "u:nobody:r,g::-,m::r", out}).status != 0)
        GTEST_SKIP() << "setfacl failed: no ACLs here";
    struct stat before {};
    ::stat(out.c_str(), &before);
    const ByteString acl = Attribute(out, "system.posix_acl_access");
    ASSERT_NE(acl, "none");

    EXPECT_EQ(Convert("new"), "new\r\n");
    struct stat after {};
    ::stat(out.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Attribute(out, "system.posix_acl_access"), acl);
    // The two names are in.txt and out.txt.
    EXPECT_EQ(NamesIn(dir.path()).size(), 2u) << "a temporary file was left behind";
}

// A target that is not only this name is written where it is: every name
// of it shows the new text. A link to the target keeps pointing at it.
TEST_F(ConversionRunTest, LinkedTargetIsWrittenInPlace) {
    const ByteString out = dir / "out.txt";
    const struct {
        const char* kind;
        int (*link)(const char*, const char*);
    } cases[] = {{"hard link", &::link}, {"symbolic link", &::symlink}};
    // Both names are removed first, since the second round would otherwise find other.txt taken
    // and could not create its link.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ::unlink(out.c_str());
        ::unlink((dir / "other.txt").c_str());
        WriteFile(out, Repeat('o', 100));
        ASSERT_EQ(c.link(out.c_str(), (dir / "other.txt").c_str()), 0);
        struct stat before {};
        ::stat(out.c_str(), &before);
        WriteFile(dir / "in.txt", "new");
        Choose(dir / "in.txt", dir / "other.txt");
        Run();
        EXPECT_EQ(ReadFile(out), "new\r\n");
        EXPECT_EQ(ReadFile(dir / "other.txt"), "new\r\n");
        struct stat after {};
        ::stat(out.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST_F(ConversionRunTest, NothingChosenTouchesNoFile) {
    for (auto [source, target] :
         {std::pair{ByteString(), dir / "out.txt"}, std::pair{dir / "in.txt", ByteString()}}) {
        WriteFile(dir / "in.txt", "x");
        Choose(source, target);
        // A marker text: it survives only if the run returns before it loads anything.
        core.m_strText = "kept";
        Run();
        EXPECT_EQ(outcome, ziqiao::RunOutcome::FilesNotChosen);
        EXPECT_TRUE(t.boxes.shown.empty());
        EXPECT_FALSE(Exists(dir / "out.txt"));
        EXPECT_EQ(core.m_strText, "kept");
    }
}

TEST_F(ConversionRunTest, MissingTableOpensNoFile) {
    // A module holding just one of the two resources, so the table for the default direction is
    // null.
    const ziqiao::ResourceModule onlyGb{*ziqiao::ExecutableResources().Find("GBTOBIG", RT_RCDATA)};
    const ziqiao::ConversionTables tables = ziqiao::FindTables(&onlyGb).tables;
    ASSERT_EQ(tables.big5ToGb, nullptr);
    core.SetTableSource(FixedTables(tables));

    WriteFile(dir / "in.txt", "x");
    Choose(dir / "in.txt", dir / "out.txt");
    {
        // The lock makes an attempt to open the source visible as a box. It ends with this block,
        // so the later run can read the file.
        LockHolder held(dir / "in.txt");  // opening the source would fail with a report
        Run();
    }
    EXPECT_EQ(outcome, ziqiao::RunOutcome::TableMissing);
    EXPECT_TRUE(t.boxes.shown.empty());
    EXPECT_FALSE(Exists(dir / "out.txt"));

    core.m_nDirection = ToTraditional;  // the other table is there
    Run();
    EXPECT_EQ(outcome, ziqiao::RunOutcome::Converted);
    EXPECT_EQ(ReadFile(dir / "out.txt"), "x\r\n");
}

// Source-side failures: the report names the source; no target appears.
TEST_F(ConversionRunTest, SourceFailuresAreReportedByCause) {
    ::mkdir((dir / "folder").c_str(), 0755);
    WriteFile(dir / "held.txt", "held");
    LockHolder held(dir / "held.txt");
    const struct {
        ByteString source;
        const char* text;
    } cases[] = {
        {dir / "missing.txt", "没有找到 %1。"},
        {dir / "no-such-folder/a.txt", "%1 中包含无效的路径。"},
        {dir / "folder", "对 %1 的存取被拒绝。"},
        {dir / "held.txt", "在存取 %1 时发生共享违例。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Choose(c.source, dir / "out.txt");
        Run();
        ByteString text = c.text;
        // The path is put in for the placeholder, so the whole message is compared, path included.
        text.replace(text.find("%1"), 2, c.source);
        ExpectFailure(text);
        EXPECT_FALSE(Exists(dir / "out.txt"));
    }
    EXPECT_EQ(ReadFile(dir / "held.txt"), "held");
}

// Target-side failures are reported with the target's path, and the
// success message is never shown.
TEST_F(ConversionRunTest, TargetFailuresAreReportedByCause) {
    WriteFile(dir / "in.txt", "text");
    WriteFile(dir / "held.txt", "keep me");
    LockHolder held(dir / "held.txt");
    const struct {
        ByteString target;
        const char* text;
    } cases[] = {
        {dir / "no-such-folder/out.txt", "%1 中包含无效的路径。"},
        {"/dev/full", "在存取 %1 时磁盘已满。"},
        {dir / "held.txt", "在存取 %1 时发生共享违例。"},
        {dir / "in.txt", "在存取 %1 时发生共享违例。"},  // the same file as the source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Choose(dir / "in.txt", c.target);
        Run();
        ByteString text = c.text;
        text.replace(text.find("%1"), 2, c.target);
        ExpectFailure(text);
    }
    EXPECT_FALSE(Exists(dir / "no-such-folder"));
    EXPECT_EQ(ReadFile(dir / "held.txt"), "keep me");
    // Source and target are the same file here, so the refusal must come before anything truncates
    // it.
    EXPECT_EQ(ReadFile(dir / "in.txt"), "text");
}

TEST(FileCauseTest, ErrnoMapsToTheCausesUsersKnow) {
    const struct {
        int err;
        int cause;
    } cases[] = {
        {EACCES, 5}, {EPERM, 5},  {EROFS, 5},   {EISDIR, 5},  {ENOTDIR, 3},
        {EMFILE, 4}, {ENFILE, 4}, {ENOSPC, 13}, {EDQUOT, 13}, {EWOULDBLOCK, 11},
        {EIO, 10},   {EBADF, 6},  {ENOLCK, 12}, {EINVAL, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::ErrnoToCause(c.err, "x"), c.cause) << c.err;
    // ENOENT alone does not say what is missing: where the folder exists the cause is the file
    // (2), otherwise the path (3).
    EXPECT_EQ(CFileException::ErrnoToCause(ENOENT, "/"), 2);
    EXPECT_EQ(CFileException::ErrnoToCause(ENOENT, "/no-such-folder-here/x"), 3);

    ByteString message;
    CFileException(CFileException::accessDenied, EACCES, "/a b/c.txt").GetErrorMessage(message);
    EXPECT_EQ(message, "对 /a b/c.txt 的存取被拒绝。");
}

// Running out of memory while the source is read: the text needs more than
// the child may have.
TEST_F(ConversionRunTest, OutOfMemoryIsReported) {
    if (!ziqiao::testing::kAddressSpaceLimitsWork)
        GTEST_SKIP() << ziqiao::testing::kNoAddressLimitReason;
    {
        std::ofstream f(dir / "big.txt", std::ios::binary);
        // Seeking past the end and writing one byte gives a sparse file of 536,870,913 bytes: well
        // over the 256 MiB allowance, yet nearly free on disk.
        f.seekp(512 << 20);
        f.put('x');
    }
    Choose(dir / "big.txt", dir / "out.txt");
    EXPECT_TRUE(HoldsAfterACappedRun([this] {
        return t.boxes.shown.size() == 1 && t.boxes.shown[0].text == "内存不足。" &&
               t.boxes.shown[0].type == (MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) &&
               !Exists(dir / "out.txt");
    }));
}

// A source of no known length is read only up to its bound, then reported
// as out of memory: /dev/zero never ends. A run that ignored the bound
// would end at the child's cap too, having read far more than the bound.
TEST_F(ConversionRunTest, ADeviceIsReadOnlyUpToItsBound) {
    if (!ziqiao::testing::kAddressSpaceLimitsWork)
        GTEST_SKIP() << ziqiao::testing::kNoAddressLimitReason;
    // 8 MiB lies far below the 256 MiB allowance. Both limits give the same message, so the text
    // length is what tells which one stopped the run.
    constexpr std::size_t kBound = 8u << 20;
    Choose("/dev/zero", dir / "out.txt");
    core.SetUnsizedSourceLimit(kBound);
    EXPECT_TRUE(HoldsAfterACappedRun([this] {
        return t.boxes.shown.size() == 1 && t.boxes.shown[0].text == "内存不足。" &&
               !Exists(dir / "out.txt") && static_cast<std::size_t>(core.GetTextLength()) <= kBound;
    }));
}

}  // namespace
