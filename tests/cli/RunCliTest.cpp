/*
 * Runs the command line inside the test process and checks the exit status, the bytes on both
 * output streams and the files left behind. Simple cases go through RunWith; those that must know
 * the descriptors, or pass one of their own, call RunCli with a CliStreams over MemoryFile
 * objects. Failures come from a copy of the SystemCalls table with one entry replaced, which lets
 * writes to the error stream through wherever a message is expected. Converted bytes are compared
 * with RawOutput and WindowOutput, and messages are often compared whole, so a change of wording
 * or punctuation must be made here too.
 */
#include "cli/CliMain.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <filesystem>
#include <utility>

#include "cli/QuotedName.h"
#include "cli/Records.h"
#include "convert/PairScan.h"
#include "convert/TraditionalCandidates.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/Encoded.h"
#include "tests/support/SystemWords.h"
#include "tests/support/WindowReference.h"

namespace ziqiao::cli::test {
namespace {

using ziqiao::testing::SystemWords;

// Codes of each set that have no counterpart in the other, and text of each
// that loses nothing (with the source set's ideographic space).
const ByteString kLostBig5 = "\xC9\x4E";
const ByteString kLostGb = "\xA1\xA7";
// Holds CR LF, a lone LF, a tab and a final lone CR, so that any change to line ends or blanks
// shows. The two texts differ in one code only, A1 40 against A1 A1.
const ByteString kPlain = "line one\r\n\tline two\n\xA1\x40 ideographic space\r";
const ByteString kPlainGb = "line one\r\n\tline two\n\xA1\xA1 ideographic space\r";

// An empty `part` is found in every text, so a check with one would prove nothing.
bool Contains(const ByteString& text, const ByteString& part) {
    return text.find(part) != ByteString::npos;
}

// The system's own write, for the stand-ins that pass some writes through.
ssize_t RealWrite(int fd, const void* data, std::size_t n) {
    static const SystemCalls real = SystemCalls::Real();
    return real.write(fd, data, n);
}

// Makes one level only. The result is false if the folder is already there, and a missing parent
// throws, so callers assert on it.
bool NewFolder(const ByteString& path) { return std::filesystem::create_directory(FsPath(path)); }

TEST(RunCli, UsageErrorsExitWithTwoAndAHint) {
    // One kind of mistake each: no direction, two directions, an unknown long option, an option
    // without its value, one output for two inputs, in-place without a file, a prefix shared by
    // `--raw` and `--report`, and a value for an option that takes none.
    const std::initializer_list<ByteString> cases[] = {
        {},
        {"-s", "-t"},
        {"--bogus"},
        {"-s", "-o"},
        {"-s", "-o", "x", "a", "b"},
        {"-s", "--in-place"},
        {"-s", "--r"},
        {"-s", "--raw=1"},
        {"-s", "-x"},
        {"-s", "--jobs"},
    };
    for (const auto& args : cases) {
        const CliResult r = RunWith(args);
        EXPECT_EQ(r.status, kUsage) << ::testing::PrintToString(std::vector<ByteString>(args));
        EXPECT_EQ(r.out, "");
        ASSERT_TRUE(r.err.starts_with("ziqiao-cli: ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nTry 'ziqiao-cli --help' for more information.\n")) << r.err;
        // Two line feeds mean one line of message and one of hint. With the checks of start and
        // end this fixes the shape for every case without fixing the wording of each message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

TEST(RunCli, HelpAndVersionGoToStandardOutput) {
    const CliResult help = RunWith({"--help"});
    EXPECT_EQ(help.status, kSuccess);
    EXPECT_TRUE(help.out.starts_with("Usage: ziqiao-cli -s|-t")) << help.out;
    EXPECT_EQ(help.err, "");
    const CliResult version = RunWith({"--version"});
    EXPECT_EQ(version.status, kSuccess);
    // The version is spelled out, so this line has to change with it.
    EXPECT_EQ(version.out, "ziqiao-cli 1.0.0.1\n");

    // Standard output that takes nothing: said with the system's cause.
    for (const char* action : {"--help", "--version"}) {
        SystemCalls calls = SystemCalls::Real();
        // Only the first write fails, which has to be the one to standard output; later ones pass
        // so that the message can reach standard error. std::exchange gives true once and false
        // from then on. A fresh table per action starts this again.
        calls.write = [first = true](int fd, const void* data, std::size_t n) mutable -> ssize_t {
            if (std::exchange(first, false)) {
                errno = EIO;
                return -1;
            }
            return RealWrite(fd, data, n);
        };
        const CliResult failed = RunWith({action}, {}, calls);
        EXPECT_EQ(failed.status, kFileFailed) << action;
        EXPECT_EQ(failed.out, "") << action;
        EXPECT_EQ(failed.err, "ziqiao-cli: <stdout>: cannot write: " + SystemWords(EIO) + "\n")
            << action;
    }
}

TEST(RunCli, StandardInputToStandardOutputInBothForms) {
    for (const ConversionDirection d : {ToSimplified, ToTraditional}) {
        const ByteString flag = d == ToSimplified ? "-s" : "-t";
        // The input must be in the set the direction reads, BIG5 for `-s` and GB2312 for `-t`; the
        // wrong one could be refused as suspicious.
        const ByteString& plain = d == ToSimplified ? kPlain : kPlainGb;
        const CliResult window = RunWith({flag, "--window-format"}, plain);
        EXPECT_EQ(window.status, kSuccess);
        // The window format is checked against a reference of its own, since it is not the same
        // conversion as the default one compared in the loop below.
        EXPECT_EQ(window.out, WindowOutput(plain, d));
        EXPECT_EQ(window.err, "");
        // By default only the pairs change; --raw and "-o -" say the same.
        for (const std::vector<ByteString>& args : {std::vector<ByteString>{flag},
                                                    {flag, "-"},
                                                    {flag, "--raw"},
                                                    {flag, "-o", "-"},
                                                    {"-o", "-", flag, "-"}}) {
            const CliResult r = RunWith(args, plain);
            EXPECT_EQ(r.status, kSuccess) << ::testing::PrintToString(args);
            EXPECT_EQ(r.out, RawOutput(plain, d)) << ::testing::PrintToString(args);
            EXPECT_EQ(r.err, "") << ::testing::PrintToString(args);
        }
    }
}

// BIG5's vertical forms are written as GBK's; what -s writes, -t takes
// back without calling it unclean.
TEST(RunCli, VerticalFormsConvertThereAndBack) {
    ByteString big5;
    // Each code is split into its lead and trail byte: 0xA157 is appended as A1 and then 57.
    for (const unsigned code : {0xA157u, 0xA15Fu, 0xA160u, 0xA17Bu, 0xA17Cu})
        big5 += {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    big5 += "\n";
    const CliResult gb = RunWith({"-s"}, big5);
    // An assertion, because the way back reads this output and would mean nothing after a failed
    // run.
    ASSERT_EQ(gb.status, kSuccess) << gb.err;
    const CliResult back = RunWith({"-t"}, gb.out);
    EXPECT_EQ(back.status, kSuccess) << back.err;
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, big5);
}

TEST(RunCli, SeveralInputsEachConvertOnItsOwn) {
    TempDir dir;
    // The first ends in a lone lead byte: it must not pair with the next file
    // (each is malformed on its own, hence --force).
    WriteFile(dir / "a", "first\xA4");
    // 0x40 is a valid trail byte in BIG5, so A4 at the end of the first file and this byte would
    // make one character if the inputs were joined before conversion.
    WriteFile(dir / "b", "\x40second");
    const CliResult r = RunWith({"-s", "--force", "--window-format", dir / "a", dir / "b"});
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.out,
              WindowOutput("first\xA4", ToSimplified) + WindowOutput("\x40second", ToSimplified));
    // In the second round `--force` stands twice and no format is named, so it checks the default
    // format and that a repeated flag does no harm.
    for (const char* form : {"--raw", "--force"}) {
        const CliResult raw = RunWith({"-s", "--force", form, "-o", "-", dir / "a", dir / "b"});
        EXPECT_EQ(raw.out, "first\xA4\x40second") << form;
    }
}

TEST(RunCli, OutputFileAndOutputFolder) {
    TempDir dir;
    WriteFile(dir / "a.txt", kPlainGb);
    WriteFile(dir / "b.txt", "b\n");
    ASSERT_TRUE(NewFolder(dir / "out"));

    // With `-o` the converted text goes to the file alone, so standard output stays empty.
    const CliResult one = RunWith({"-t", "-o", dir / "one.txt", dir / "a.txt"});
    EXPECT_EQ(one.status, kSuccess);
    EXPECT_EQ(one.out, "");
    EXPECT_EQ(ReadFile(dir / "one.txt"), RawOutput(kPlainGb, ToTraditional));

    // With `-d` each output takes the last part of its input's path as its name inside the folder:
    // a.txt becomes out/a.txt.
    const CliResult many = RunWith({"-t", "-d", dir / "out", dir / "a.txt", dir / "b.txt"});
    EXPECT_EQ(many.status, kSuccess);
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), RawOutput(kPlainGb, ToTraditional));
    EXPECT_EQ(ReadFile(dir / "out/b.txt"), "b\n");
    EXPECT_EQ(NamesIn(dir / "out"), (std::vector<ByteString>{"a.txt", "b.txt"}));
}

TEST(RunCli, AFailedInputIsOneLineAndTheOthersStillConvert) {
    TempDir dir;
    WriteFile(dir / "good", "ok");
    ASSERT_TRUE(NewFolder(dir / "folder"));
    struct Case {
        ByteString input;
        ByteString message;
    };
    // The system's cause depends on how the path fails: a missing name or folder gives ENOENT,
    // while a path that goes on through a regular file gives ENOTDIR outside Windows. A folder
    // given as input has a line without "cannot open".
    const Case cases[] = {
        {dir / "missing",
         "ziqiao-cli: " + dir / "missing" + ": cannot open: " + SystemWords(ENOENT) + "\n"},
        {dir / "no/such/file",
         "ziqiao-cli: " + dir / "no/such/file" + ": cannot open: " + SystemWords(ENOENT) + "\n"},
#ifdef _WIN32
        // Windows finds no path through a file.
        {dir / "good/file",
         "ziqiao-cli: " + dir / "good/file" + ": cannot open: " + SystemWords(ENOENT) + "\n"},
#else
        {dir / "good/file",
         "ziqiao-cli: " + dir / "good/file" + ": cannot open: " + SystemWords(ENOTDIR) + "\n"},
#endif
        {dir / "folder", "ziqiao-cli: " + dir / "folder" + ": " + SystemWords(EISDIR) + "\n"},
    };
    for (const Case& c : cases) {
        // The bad input comes first, so "ok" on standard output proves that the run went on to the
        // next one. The status still tells of the failure.
        const CliResult r = RunWith({"-s", c.input, dir / "good"});
        EXPECT_EQ(r.status, kFileFailed) << c.input;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "ok");
    }
    // Here the fault is the output's, so the message names the output path and not the input,
    // which is readable.
    const CliResult target = RunWith({"-s", "-o", dir / "missing/out", dir / "good"});
    EXPECT_EQ(target.status, kFileFailed);
    EXPECT_EQ(target.err, "ziqiao-cli: " + dir / "missing/out" +
                              ": no folder to write it in: " + SystemWords(ENOENT) + "\n");
}

#ifndef _WIN32  // /dev/full
TEST(RunCli, AFullDeviceAsOutputIsReported) {
    TempDir dir;
    WriteFile(dir / "a", "text");
    const CliResult r = RunWith({"-s", "-o", "/dev/full", dir / "a"});
    EXPECT_EQ(r.status, kFileFailed);
    EXPECT_EQ(r.err, "ziqiao-cli: /dev/full: cannot write: No space left on device\n");
}
#endif

#ifndef _WIN32  // symbolic links; the Windows names in tests/windows
// The same file under another name, through a link, or as the stream the
// output goes to: refused, and the file keeps every byte.
TEST(RunCli, AnOutputThatIsItsInputIsRefused) {
    TempDir dir;
    ASSERT_TRUE(NewFolder(dir / "sub"));
    // The lossy code matters: "keep me" is ASCII and would come through a conversion unchanged,
    // whereas this code would turn into the filler and show that the file had been written.
    const ByteString original = "keep me\n" + kLostBig5;
    struct Case {
        const char* name;
        std::vector<ByteString> args;
        ByteString refused;  // the path in the message
    };
    // The output path differs in spelling from the input path in each case except the folder one,
    // where it is put together from `-d` and the input's name. Comparing path strings would
    // therefore miss these; the files themselves have to be compared.
    const Case cases[] = {
        {"dot", {"-s", "-o", dir / "./a.txt", dir / "a.txt"}, dir / "./a.txt"},
        {"dot-dot", {"-s", "-o", dir / "sub/../a.txt", dir / "a.txt"}, dir / "sub/../a.txt"},
        {"hard link", {"-s", "-o", dir / "hard", dir / "a.txt"}, dir / "hard"},
        {"symbolic link", {"-s", "-o", dir / "soft", dir / "a.txt"}, dir / "soft"},
        {"link as input", {"-s", "-o", dir / "a.txt", dir / "soft"}, dir / "a.txt"},
        {"folder", {"-s", "-d", dir.path(), dir / "a.txt"}, dir / "a.txt"},
    };
    for (const Case& c : cases) {
        // Each round starts from the same file and the same two links. The results of unlink are
        // not checked because in the first round there is nothing to remove.
        WriteFile(dir / "a.txt", original);
        ::unlink((dir / "hard").c_str());
        ::unlink((dir / "soft").c_str());
        ASSERT_EQ(::link((dir / "a.txt").c_str(), (dir / "hard").c_str()), 0);
        ASSERT_EQ(::symlink("a.txt", (dir / "soft").c_str()), 0);

        MemoryFile in, out, err;
        const CliStreams streams{in.fd(), out.fd(), err.fd(), false};
        EXPECT_EQ(RunCli(c.args, streams), kFileFailed) << c.name;
        EXPECT_EQ(err.Contents(), "ziqiao-cli: " + c.refused +
                                      ": the output is this input; --in-place "
                                      "converts it in place\n")
            << c.name;
        EXPECT_EQ(ReadFile(dir / "a.txt"), original) << c.name;
        // The same four names as before the run: the refusal comes without a temporary file left
        // beside the input.
        EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"a.txt", "hard", "soft", "sub"})) << c.name;
    }
}
#endif

#ifndef _WIN32  // a descriptor opened for appending
TEST(RunCli, StandardOutputThatIsTheInputFileIsRefused) {
    TempDir dir;
    WriteFile(dir / "a.txt", "keep me");
    // Without O_TRUNC the file is still whole when the run starts. With O_APPEND the converted
    // bytes would land behind those being read, so the input could grow while it is read.
    const int appended = ::open((dir / "a.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appended, 0);
    MemoryFile in, err;
    const std::vector<ByteString> args{"-s", dir / "a.txt"};
    // The file's own descriptor is passed as standard output, so no output path exists to compare;
    // the match has to be found from the open descriptor.
    EXPECT_EQ(RunCli(args, {in.fd(), appended, err.fd(), false}), kFileFailed);
    ::close(appended);
    EXPECT_EQ(err.Contents(), "ziqiao-cli: " + dir / "a.txt" +
                                  ": the output is this input; --in-place converts it in place\n");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "keep me");
}
#endif

#ifndef _WIN32  // modes and symbolic links
TEST(RunCli, InPlaceReplacesTheInputAndKeepsItsModeAndLinks) {
    TempDir dir;
    WriteFile(dir / "a.txt", kPlainGb);
    // 0600 is narrower than the 0644 a new file gets under the usual umask, so a mode that was not
    // carried over would show.
    ASSERT_EQ(::chmod((dir / "a.txt").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("a.txt", (dir / "link").c_str()), 0);
    WriteFile(dir / "b.txt", "b");

    // The first input is named through the link: the new contents must land in a.txt, and the link
    // must stay a link to it.
    const CliResult r = RunWith({"-t", "--in-place", dir / "link", dir / "b.txt"});
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "a.txt"), RawOutput(kPlainGb, ToTraditional));
    EXPECT_EQ(ReadFile(dir / "b.txt"), "b");
    struct stat st {};
    // lstat examines the link itself, and the stat after it the file behind it; `st` is used for
    // both in turn.
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"a.txt", "b.txt", "link"}));
}
#endif

TEST(RunCli, InPlaceWithAFailingWriteLeavesTheOldFile) {
    TempDir dir;
    ByteString original;
    for (int i = 0; i < 5000; ++i) original += "line of text " + kLostBig5 + "\n";
    WriteFile(dir / "a.txt", original);
    MemoryFile in, out, err;
    SystemCalls calls = SystemCalls::Real();
    std::size_t room = 10000;  // then the disk is full
    // Writes to the two streams pass, so the message can still be read; any other descriptor is
    // taken to be the new file's. A write larger than `room` is cut to what is left, and the next
    // one fails with ENOSPC. `room` is captured by reference so that it can be checked after the
    // run.
    calls.write = [&](int fd, const void* data, std::size_t n) -> ssize_t {
        if (fd == err.fd() || fd == out.fd()) return RealWrite(fd, data, n);
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t take = std::min(n, room);
        room -= take;
        return RealWrite(fd, data, take);
    };
    const std::vector<ByteString> args{"-s", "--in-place", dir / "a.txt"};
    EXPECT_EQ(RunCli(args, {in.fd(), out.fd(), err.fd(), false}, calls), kFileFailed);
    EXPECT_EQ(err.Contents(),
              "ziqiao-cli: " + dir / "a.txt" + ": cannot write: " + SystemWords(ENOSPC) + "\n");
    // Shows that the failure came after 10,000 bytes had been accepted; a run that failed earlier
    // would leave the old file whole for another reason.
    EXPECT_EQ(room, 0u);
    EXPECT_EQ(ReadFile(dir / "a.txt"), original);
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"});
}

// A failed write's record says whether a rerun may cure it: a full disk or
// a device's error may pass, a refused permission comes again. The status
// is the same as without records, the other files go on.
TEST(RunCli, AFailedWritesRecordSaysWhetherToRetry) {
    const struct {
        int err;
        const char* retry;
    } cases[] = {{ENOSPC, "true"}, {EIO, "true"}, {EACCES, "false"}};
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", "plain\n");
        WriteFile(dir / "b.txt", "plain\n");
        MemoryFile in, out, err;
        SystemCalls calls = SystemCalls::Real();
        // Each write to a file fails from its first byte, while the error stream still works,
        // because the records are read from there.
        calls.write = [&](int fd, const void* data, std::size_t n) -> ssize_t {
            if (fd == err.fd() || fd == out.fd()) return RealWrite(fd, data, n);
            errno = c.err;
            return -1;
        };
        // The folder `out` is not made beforehand, and the expected error is still that of the
        // write and not of a missing folder.
        const std::vector<ByteString> args{"-s",        "--report-format=json", "-d",
                                           dir / "out", dir / "a.txt",          dir / "b.txt"};
        EXPECT_EQ(RunCli(args, {in.fd(), out.fd(), err.fd(), false}, calls), kFileFailed);
        ByteString expected;
        // Two records per input, in the order of the inputs: the message, then the file's result.
        // The message speaks of the output path while "file" holds the input path. The same words
        // stand in both, with the program's name before them in "text" and without it in "error".
        for (const char* name : {"a.txt", "b.txt"}) {
            const ByteString said = QuotedName(dir / "out/" + ByteString(name)) +
                                    ": cannot write: " + SystemWords(c.err);
            expected += "{\"record\":\"message\",\"text\":" + JsonString("ziqiao-cli: " + said) +
                        "}\n{\"record\":\"file\",\"file\":" + JsonString(dir / name) +
                        ",\"status\":1,\"lost\":0,\"refused\":0,\"bytes_in\":0,\"bytes_out\":0,"
                        "\"skipped\":false,\"error\":" +
                        JsonString(said) + ",\"retry\":" + c.retry + "}\n";
        }
        EXPECT_EQ(err.Contents(), expected) << c.err;
    }
}

#ifndef _WIN32  // a tmpfs in a mount namespace of its own
// A real full disk: a small memory file system, mounted where only this
// test's own process sees it.
TEST(RunCli, InPlaceOnAFullDiskLeavesTheOldFile) {
    TempDir dir;
    // The pipe carries the child's reason to the parent. A test failure recorded in the child
    // would stay in the child's copy of the test framework and be lost.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to end through _exit on every path. Returning would let it run the remaining
    // tests a second time, and a normal exit could write out buffers copied from the parent.
    if (child == 0) {
        ::close(report[0]);
        auto fail = [&](const ByteString& why) {
            [[maybe_unused]] const ssize_t n = ::write(report[1], why.data(), why.size());
            ::_exit(1);
        };
        // The order counts: first a mount namespace of its own, then all mounts in it made private
        // so that nothing spreads back to the system, and only then the 64 KiB file system over
        // the test's folder. Status 77 tells the parent that one of these steps was not permitted.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        ByteString original;
        for (int i = 0; i < 1500; ++i) original += "a line " + kLostBig5 + "\r\n";  // 16.5 kB
        try {
            WriteFile(dir / "a.txt", original);
        } catch (...) {
            fail("cannot write the old file");
        }
        // Fill what is left.
        const int fill = ::open((dir / "fill").c_str(), O_WRONLY | O_CREAT, 0644);
        const ByteString block(4096, 'x');
        // Ends at the first write that takes nothing or fails, which on a full file system is
        // ENOSPC. The old file was written before this, so it is complete.
        while (::write(fill, block.data(), block.size()) > 0) {
        }
        ::close(fill);
        const CliResult r = RunWith({"-s", "--in-place", dir / "a.txt"});
        // `fail` does not return, so each check runs only if those before it held, and the parent
        // hears of the first one that did not.
        if (r.status != kFileFailed) fail("status " + std::to_string(r.status));
        if (r.err != "ziqiao-cli: " + dir / "a.txt" + ": cannot write: No space left on device\n")
            fail("message " + r.err);
        if (ReadFile(dir / "a.txt") != original) fail("the old file changed");
        // `fill` is expected beside the old file; any third name would be a temporary file of the
        // conversion.
        if (dir.Names() != std::vector<ByteString>{"a.txt", "fill"}) fail("a file was left behind");
        ::_exit(0);
    }
    ::close(report[1]);
    ByteString why;
    char buffer[256];
    // Reading ends only when no write end is open: the parent has just closed its own, and the
    // child's goes with its exit. Reading before waitpid also keeps the child from blocking on a
    // full pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        why.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this must hold before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount here (needs root)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << why;
}
#endif

TEST(RunCli, ReadFailureIsReportedWithTheSystemCause) {
    SystemCalls calls = SystemCalls::Real();
    calls.read = [](int, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    const CliResult r = RunWith({"-s"}, "text", calls);
    EXPECT_EQ(r.status, kFileFailed);
    EXPECT_EQ(r.err, "ziqiao-cli: <stdin>: cannot read: " + SystemWords(EIO) + "\n");
}

TEST(RunCli, ABrokenStandardOutputEndsTheRun) {
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    SystemCalls calls = SystemCalls::Real();
    // Set only after the streams exist; the lambda holds it by reference and so sees the later
    // value. Until then -1 matches no descriptor.
    int outFd = -1;
    calls.write = [&outFd](int fd, const void* data, std::size_t n) -> ssize_t {
        if (fd == outFd) {
            errno = EPIPE;
            return -1;
        }
        return RealWrite(fd, data, n);
    };
    MemoryFile in, out, err;
    outFd = out.fd();
    const std::vector<ByteString> args{"-s", dir / "a", dir / "b"};
    EXPECT_EQ(RunCli(args, {in.fd(), out.fd(), err.fd(), false}, calls), kFileFailed);
    // One line: the second input is not tried.
    EXPECT_EQ(err.Contents(), "ziqiao-cli: <stdout>: cannot write: " + SystemWords(EPIPE) + "\n");
}

TEST(RunCli, LossesAreSummedUpUnlessQuiet) {
    const ByteString source = "a" + kLostBig5 + "b" + kLostBig5 + "\n";
    // The tables' losses, which GBK keeps.
    const CliResult r = RunWith({"-s", "--chars"}, source);
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.err, "ziqiao-cli: <stdin>: 2 characters lost to the filler; --to gbk keeps 2\n");
    EXPECT_EQ(RunWith({"-s", "-q"}, source).err, "");
    EXPECT_EQ(RunWith({"-t"}, kLostGb).err,
              "ziqiao-cli: <stdin>: 1 character lost to the filler\n");
    // Text without a loss gives no line at all, unlike `--report`, which states a count of zero.
    EXPECT_EQ(RunWith({"-s"}, kPlain).err, "");
}

TEST(RunCli, ReportListsEveryLossWhereItStands) {
#ifdef _WIN32
    GTEST_SKIP() << "codes alone are the C locale's display; Windows always shows UTF-8";
#endif
    TempDir dir;
    // Columns count bytes from 1. The tab is one byte, so the first loss is at column 4; A1 40
    // takes two, so the second is at 2:3. The empty third line is counted, which puts the last
    // loss at 4:3, behind two spaces and without a line feed after it.
    WriteFile(dir / "a.txt",
              "ab\t" + kLostBig5 + "\r\n\xA1\x40" + kLostBig5 + "\n\n  " + kLostBig5);
    const CliResult r = RunWith({"-s", "--report", dir / "a.txt"});
    EXPECT_EQ(r.status, kSuccess);
    const ByteString p = dir / "a.txt";
    EXPECT_EQ(r.err, p + ":1:4: 0xC94E -> filler\n" + p + ":2:3: 0xC94E -> filler\n" + p +
                         ":4:3: 0xC94E -> filler\n" + p + ": 3 characters lost to the filler\n");
    // With `--report` the total is written even when it is zero, so that a clean input can be told
    // from one that was not examined.
    const CliResult none = RunWith({"-s", "--report"}, kPlain);
    EXPECT_EQ(none.err, "<stdin>: 0 characters lost to the filler\n");
}

TEST(RunCli, ReportToTraditionalNamesWordDependentForms) {
#ifdef _WIN32
    GTEST_SKIP() << "codes alone are the C locale's display; Windows always shows UTF-8";
#endif
    // Takes the first entry of the program's own table instead of a fixed code, so the expected
    // line follows the table when it changes.
    const auto all = AllTraditionalCandidates();
    ASSERT_FALSE(all.empty());
    const TraditionalCandidates& entry = all.front();
    const ByteString hanzi = Bytes(
        {static_cast<unsigned>(entry.gbCode >> 8), static_cast<unsigned>(entry.gbCode & 0xFF)});
    // The input is one ASCII byte, one two-byte hanzi and one two-byte loss, so the two reports
    // stand at columns 2 and 4.
    const CliResult r = RunWith({"-t", "--report=all"}, "x" + hanzi + kLostGb);
    EXPECT_EQ(r.status, kSuccess);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "<stdin>:1:2: 0x%04X -> 0x%04X, depends on the word:", entry.gbCode,
                  entry.written);
    ByteString line = expected;
    // The candidates have to be listed in the table's order. The buffer is used again for each
    // one, after its former text was copied into `line`.
    for (const std::uint16_t c : entry.List()) {
        std::snprintf(expected, sizeof expected, " 0x%04X", c);
        line += expected;
    }
    EXPECT_EQ(r.err, line +
                         "\n<stdin>:1:4: 0xA1A7 -> filler\n"
                         "<stdin>: 1 character lost to the filler, 1 whose form depends on "
                         "the word\n");
}

TEST(RunCli, StrictMakesALossAnError) {
    TempDir dir;
    const ByteString lossy = "x" + kLostBig5;
    WriteFile(dir / "lossy", lossy);
    WriteFile(dir / "plain", kPlain);

    // With an output of its own the converted file is written in spite of the loss, since the
    // input is still there; `--strict` changes only the status.
    const CliResult written =
        RunWith({"-s", "--chars", "--strict", "-o", dir / "out", dir / "lossy"});
    EXPECT_EQ(written.status, kCharactersLost);
    EXPECT_EQ(ReadFile(dir / "out"), RawOutput(lossy, ToSimplified));  // still written
    EXPECT_EQ(written.err, "ziqiao-cli: " + dir / "lossy" +
                               ": 1 character lost to the filler; --to gbk keeps 1\n");

    // In place the conversion would destroy the only copy of the lost character, so here
    // `--strict` also keeps the file, and the message says so.
    const CliResult inPlace = RunWith({"-s", "--chars", "--strict", "--in-place", dir / "lossy"});
    EXPECT_EQ(inPlace.status, kCharactersLost);
    EXPECT_EQ(ReadFile(dir / "lossy"), lossy);
    EXPECT_EQ(inPlace.err, "ziqiao-cli: " + dir / "lossy" +
                               ": 1 character lost to the filler; --to gbk keeps 1; left as it "
                               "was (--strict)\n");
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"lossy", "out", "plain"}));

    // Without a loss `--strict` changes nothing and the status is success.
    EXPECT_EQ(RunWith({"-s", "--strict", dir / "plain"}).status, kSuccess);
}

TEST(RunCli, SuspiciousInputIsRefusedUnlessForced) {
    TempDir dir;
    const ByteString utf8 = ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) + "/taohuayuan-utf8.txt");
    WriteFile(dir / "u.txt", utf8);
    // The refusal has to come before the output is created: the folder is checked below for the
    // input alone.
    const CliResult refused = RunWith({"-s", "-o", dir / "out", dir / "u.txt"});
    EXPECT_EQ(refused.status, kSuspicious);
    EXPECT_EQ(refused.err, "ziqiao-cli: " + dir / "u.txt" +
                               ": looks like UTF-8, not BIG5; --force converts it anyway\n");
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"u.txt"});  // no output made

    // Each reason names the set the direction reads.
    const struct {
        const char* direction;
        const char* sample;
        const char* reason;
    } reasons[] = {
        {"-t", "taohuayuan-utf8.txt", "looks like UTF-8, not GB2312"},
        {"-s", "taohuayuan-gb2312.txt", "looks like GB2312 already, not BIG5"},
        {"-t", "taohuayuan-big5.txt", "looks like BIG5 already, not GB2312"},
    };
    for (const auto& r : reasons) {
        const ByteString sample = ByteString(ZIQIAO_TEST_DATA_DIR) + "/" + r.sample;
        const CliResult run = RunWith({r.direction, sample});
        EXPECT_EQ(run.status, kSuspicious) << r.sample;
        EXPECT_EQ(run.err,
                  "ziqiao-cli: " + sample + ": " + r.reason + "; --force converts it anyway\n");
    }

    // The literal is in two parts because a, b and c are hexadecimal digits and would otherwise be
    // read as part of the last escape. The three bytes are the UTF-8 byte order mark; what follows
    // is plain ASCII, so the mark alone must cause the refusal.
    const CliResult bom = RunWith({"-t"},
                                  "\xEF\xBB\xBF"
                                  "abc");
    EXPECT_EQ(bom.status, kSuspicious);
    EXPECT_EQ(bom.out, "");

    // Forced, the UTF-8 bytes are converted as if they were BIG5, and the result must equal the
    // plain conversion of those bytes. The same output path was refused above.
    const CliResult forced = RunWith({"-s", "-q", "--force", "-o", dir / "out", dir / "u.txt"});
    EXPECT_EQ(forced.status, kSuccess);
    EXPECT_EQ(ReadFile(dir / "out"), RawOutput(utf8, ToSimplified));
}

// A few hanzi in the wrong set: refused by their reading, or, where they
// break the source set, by the whole-input check; nothing written.
TEST(RunCli, ShortTextInTheWrongSetIsRefused) {
    const struct {
        const char* direction;
        const char* text;
        const char* set;
        const char* reason;
    } cases[] = {
        {"-s", "这是一个测试", "GB2312", "looks like GB2312 already, not BIG5"},
        {"-s", "中文", "GB2312", "looks like GB2312 already, not BIG5"},
        {"-t", "中文", "BIG5", "looks like BIG5 already, not GB2312"},
        {"-t", "這是一個測試", "BIG5", "not clean GB2312"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", Encoded(c.text, c.set));
        const CliResult r = RunWith({c.direction, "-o", dir / "out", dir / "a.txt"});
        EXPECT_EQ(r.status, kSuspicious) << c.text;
        // Only the reason is searched for, because the two checks word the rest of the line
        // differently.
        EXPECT_NE(r.err.find(c.reason), ByteString::npos) << c.text << ": " << r.err;
        EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"}) << c.text;
        // The same bytes pass with `--force` and exit with success, even where they are not clean
        // text of the source set.
        const CliResult forced = RunWith({c.direction, "--force", dir / "a.txt"});
        EXPECT_EQ(forced.status, kSuccess) << c.text << ": " << forced.err;
    }
    // Its own set, as short: converted.
    EXPECT_EQ(RunWith({"-t"}, Encoded("中文", "GB2312")).out, Encoded("中文", "BIG5"));
    EXPECT_EQ(RunWith({"-s"}, Encoded("中文", "BIG5")).out, Encoded("中文", "GB2312"));
}

TEST(RunCli, StatusOfSeveralInputsIsTheFirstOfFailedRefusedLost) {
    TempDir dir;
    WriteFile(dir / "lossy", kLostBig5);
    WriteFile(dir / "bom", "\xEF\xBB\xBF");
    WriteFile(dir / "plain", "x");
    struct Case {
        std::vector<ByteString> inputs;
        int status;
    };
    // The gravest outcome decides, wherever it stands in the list. In the second case the loss
    // comes first and a clean file last, yet the refusal gives the status; in the third a missing
    // file outweighs the refusal before it and the loss after it.
    const Case cases[] = {
        {{dir / "plain", dir / "lossy"}, kCharactersLost},
        {{dir / "lossy", dir / "bom", dir / "plain"}, kSuspicious},
        {{dir / "bom", dir / "missing", dir / "lossy"}, kFileFailed},
    };
    for (const Case& c : cases) {
        // `--strict` is needed for a loss to count in the status at all; `-q` leaves the status as
        // it is.
        std::vector<ByteString> args{"-s", "--strict", "-q"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        MemoryFile in, out, err;
        EXPECT_EQ(RunCli(args, {in.fd(), out.fd(), err.fd(), false}), c.status)
            << ::testing::PrintToString(c.inputs);
    }
}

TEST(RunCli, ProgressOnlyOnATerminalAndOnlyForSlowWork) {
    const ByteString big(3 * 1024 * 1024, 'x');
    SystemCalls slow = SystemCalls::Real();
    // The time is shared through a pointer, so copies of the function go on with one clock and do
    // not each start their own. Each reading is 700 ms after the one before, which makes any work
    // look slow.
    auto clock = std::make_shared<SystemCalls::Clock::time_point>();
    slow.now = [clock] { return *clock += std::chrono::milliseconds(700); };

    const CliResult terminal = RunWith({"-s", "--raw"}, big, slow, true);
    EXPECT_EQ(terminal.status, kSuccess);
    EXPECT_TRUE(Contains(terminal.err, "\rziqiao-cli: <stdin>: ")) << terminal.err;
    // A carriage return and the escape sequence that clears to the end of the line.
    EXPECT_TRUE(terminal.err.ends_with("\r\x1b[K")) << terminal.err;  // and taken away
    EXPECT_EQ(terminal.out, big);

    EXPECT_EQ(RunWith({"-s", "--raw"}, big, slow, false).err, "");
    EXPECT_EQ(RunWith({"-s", "--raw", "-q"}, big, slow, true).err, "");
    SystemCalls fast = SystemCalls::Real();
    // A clock that stands still: no time ever passes, so even on a terminal no progress is due.
    fast.now = [] { return SystemCalls::Clock::time_point{}; };
    EXPECT_EQ(RunWith({"-s", "--raw"}, big, fast, true).err, "");
}

// Not clean text of the source set anywhere in it: a file target stays as it
// was, standard output has it converted and says so at the end; both exit 4.
TEST(RunCli, MalformedInputAnywhereIsExitFourAndAFileTargetIsKept) {
    TempDir dir;
    const ByteString late = ByteString(2 * 1024 * 1024, 'a') + "\n\x81\x40 GBK";
    WriteFile(dir / "late.txt", late);
    WriteFile(dir / "out.txt", "old");
    // The part of the message shared by the three refusals; what differs after it is what became
    // of the output.
    const ByteString why =
        ": not clean GB2312: 1 place outside it, at line 2, column 1 (0x8140); 0x8140 is GBK's "
        "U+4E02: --from gbk converts it";
    struct Case {
        std::vector<ByteString> args;
        ByteString err;
        ByteString out;  // standard output
        ByteString target;
    };
    // The order matters, since the cases share out.txt: the first three must leave "old" in it,
    // and the forced one, which overwrites it, has to come last.
    const Case cases[] = {
        {{"-t", "-o", dir / "out.txt", dir / "late.txt"},
         "ziqiao-cli: " + dir / "late.txt" + why + "; " + dir / "out.txt" +
             " left as it was; --force converts it anyway\n",
         "",
         "old"},
        {{"-t", dir / "late.txt"},
         "ziqiao-cli: " + dir / "late.txt" + why +
             "; converted as it came (--force converts it without this)\n",
         RawOutput(late, ToTraditional),
         "old"},
        {{"-t", "--report", "-o", dir / "out.txt", dir / "late.txt"},
         dir / "late.txt" + ":2:1: 0x8140 -> not GB2312\nziqiao-cli: " + dir / "late.txt" + why +
             "; " + dir / "out.txt" + " left as it was; --force converts it anyway\n",
         "",
         "old"},
        {{"-t", "--force", "-o", dir / "out.txt", dir / "late.txt"},
         "",
         "",
         RawOutput(late, ToTraditional)},
    };
    for (const Case& c : cases) {
        const CliResult r = RunWith(c.args);
        const ByteString args = ::testing::PrintToString(c.args);
        // An empty expected message stands for the forced case, the only one that exits with
        // success.
        EXPECT_EQ(r.status, c.err.empty() ? kSuccess : kSuspicious) << args;
        EXPECT_EQ(WithoutShownCharacters(r.err), c.err) << args;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, some
        // 2 MiB each.
        EXPECT_TRUE(r.out == c.out) << args;
        EXPECT_TRUE(ReadFile(dir / "out.txt") == c.target) << args;
        EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"late.txt", "out.txt"})) << args;
    }
    // In place, the input itself is kept.
    const CliResult inPlace = RunWith({"-t", "--in-place", dir / "late.txt"});
    EXPECT_EQ(inPlace.status, kSuspicious);
    EXPECT_TRUE(ReadFile(dir / "late.txt") == late);
}

}  // namespace
}  // namespace ziqiao::cli::test
