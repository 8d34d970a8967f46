// Whole runs of the real program, as a shell would start it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Process.h"
#include "tests/support/WindowReference.h"

// Starts the built binary as a child process and checks its exit status, the bytes on its two
// output streams and the files it leaves. Start connects the streams and spawns; Spawn adds the
// input, waits and gathers the results in a Finished. Tests that close streams or signal the child
// call Start themselves and must reap the process afterwards. Children inherit this process's
// environment, so the locale tests change LC_ALL before a run and put it back later.
extern char** environ;

namespace ziqiao::cli::test {
namespace {

struct Finished {
    // The exit code, or -1 when the child did not exit by itself, as after a signal.
    int status;
    ByteString out;
    ByteString err;
};

// Starts the program with `stdinFd` as its standard input and files for the
// other two.
// A stream given as -1 is closed.
pid_t Start(const std::vector<ByteString>& args, int stdinFd, int outFd, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[] = {stdinFd, outFd, errFd};
    // The actions run in the child in this order, so a descriptor given for a later stream must
    // not have the number of an earlier one: an outFd of 0 would already have been replaced by
    // stdinFd. The duplicates made by dup2 survive the exec even where the original is
    // close-on-exec.
    for (int fd = 0; fd < 3; ++fd) {
        if (streams[fd] < 0)
            posix_spawn_file_actions_addclose(&actions, fd);
        else
            posix_spawn_file_actions_adddup2(&actions, streams[fd], fd);
    }
    std::vector<char*> argv;
    ByteString program = ZIQIAO_CLI_PATH;
    argv.push_back(program.data());
    // posix_spawn wants pointers to writable characters, which the const arguments cannot give.
    // The copies must all exist before their addresses are taken and stay unchanged until the call
    // returns, or argv would dangle.
    std::vector<ByteString> copies = args;
    for (ByteString& a : copies) argv.push_back(a.data());
    // The list of arguments has no length of its own; the null pointer ends it.
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of -1, so anything but 0 means that
    // there is no child to wait for.
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    return pid;
}

// Runs the program to its end and only then reads what it wrote. Nothing drains the outputs while
// waitpid blocks, so they go to files: with pipes, a child that filled one would wait for this
// process forever.
Finished Spawn(const std::vector<ByteString>& args, int stdinFd) {
    MemoryFile out, err;
    const pid_t pid = Start(args, stdinFd, out.fd(), err.fd());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.Contents(), err.Contents()};
}

// The whole input is in place before the child starts, so no writer is needed beside it. Without
// an `input` the child gets an empty one.
Finished Spawn(const std::vector<ByteString>& args, const ByteString& input = {}) {
    const MemoryFile in(input);
    return Spawn(args, in.fd());
}

ByteString Sample(const char* name) {
    return ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) + "/" + name);
}

TEST(EndToEnd, VersionHelpAndUsage) {
    EXPECT_EQ(Spawn({"--version"}).out, "ziqiao-cli 1.0.0.1\n");
    const Finished help = Spawn({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: ")) << help.out;
    const Finished usage = Spawn({"--to-nowhere"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err,
              "ziqiao-cli: unknown option '--to-nowhere'\n"
              "Try 'ziqiao-cli --help' for more information.\n");
    // The option reader's own words would come before these: it has none.
    const Finished ambiguous = Spawn({"-s", "--r"});
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_EQ(ambiguous.err,
              "ziqiao-cli: option '--r' is ambiguous; possibilities: '--region' '--raw' '--report' "
              "'--report-format' '--report-file' '--recursive'\n"
              "Try 'ziqiao-cli --help' for more information.\n");
    // The missing value is told from a bad one: -j is the last argument here, so nothing follows
    // that could be its value.
    const Finished missing = Spawn({"-s", "-j"});
    EXPECT_EQ(missing.err,
              "ziqiao-cli: option '-j' needs a value\n"
              "Try 'ziqiao-cli --help' for more information.\n");
    // A prefix is enough where only one option begins with it: --win stands for --window-format,
    // which is why the result is compared with WindowOutput. The --r above fits six options and is
    // refused.
    const Finished shortened = Spawn({"--to-s", "--win"}, "a\tb\n");
    EXPECT_EQ(shortened.status, 0) << shortened.err;
    EXPECT_EQ(shortened.out, WindowOutput("a\tb\n", ToSimplified));
}

// Within `locale`, the environment of every run started, and the system's
// words for an errno value as that locale has them.
class InLocale {
public:
    // The old LC_ALL is copied in the initialisers, before the body overwrites it; a pointer kept
    // from getenv might no longer be valid after setenv. A locale that the system lacks gives a
    // null m_locale, which Available() reports.
    explicit InLocale(const char* locale)
        : m_locale(::newlocale(LC_ALL_MASK, locale, nullptr)),
          m_previous(std::getenv("LC_ALL") != nullptr ? std::getenv("LC_ALL") : "") {
        ::setenv("LC_ALL", locale, 1);
        ::unsetenv("LANGUAGE");  // it would choose the language before LC_ALL
    }
    // An LC_ALL that was not set comes back as an empty one, which locale lookup treats like an
    // unset one. LANGUAGE stays removed.
    ~InLocale() {
        ::setenv("LC_ALL", m_previous.c_str(), 1);
        // freelocale must not be given a null locale.
        if (m_locale != nullptr) ::freelocale(m_locale);
    }
    // A copy would free the same locale a second time and restore the environment twice.
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;

    bool Available() const { return m_locale != nullptr; }
    // Takes the words from the locale object, so this process's own global locale need not change.
    ByteString Cause(int err) const { return ::strerror_l(err, m_locale); }

private:
    locale_t m_locale;
    ByteString m_previous;
};

// The program's own words come from its catalogues, the causes are the
// system's, both in the language of the locale.
TEST(EndToEnd, MessagesInTheLanguageOfTheLocale) {
    TempDir dir;
    WriteFile(dir / "a.txt", "text");
    const ByteString tree = dir / "tree";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    // The target is resolved from the folder that holds the link, so it leads to a.txt beside
    // `tree`. The link is the only entry there, which makes the folder run below report exactly
    // one skipped file.
    ASSERT_EQ(::symlink("../a.txt", (tree + "/link").c_str()), 0);
    struct Case {
        const char* locale;
        ByteString cannotOpen, noFolder, outputIsInput, tryHelp, link, skipped;
        // The usage errors, the help, the summary and the wider sets'.
        ByteString badJobs, helpStart, summary, wider, threads;
    };
    const Case cases[] = {
        {"C", "cannot open", "no folder to write it in",
         "the output is this input; --in-place converts it in place",
         "Try 'ziqiao-cli --help' for more information.",
         "a symbolic link, not followed (--follow-links follows it)", "1 file skipped",
         "option '-j' needs a number from 1 to 64",
         "Usage: ziqiao-cli -s|-t [--from SET] [--to SET] [OPTION]... [INPUT]...\n",
         "1 character lost to the filler; --to gbk keeps 1",
         "; 0xF9D8 is code page 950's U+88CF: --from cp950 converts it;",
         " converters by default\n"},
        {"zh_CN.UTF-8", "无法打开", "要写入的文件夹不存在",
         "输出就是此输入；--in-place 可原地转换它", "请尝试执行“ziqiao-cli --help”来获取更多信息。",
         "符号链接，未跟随（--follow-links 会跟随）", "跳过了 1 个文件",
         "选项“-j”需要 1 到 64 之间的数",
         "用法：ziqiao-cli -s|-t [--from 字符集] [--to 字符集] [选项]... [输入]...\n",
         "1 个字符丢失，以填充字符代替；--to gbk 可保留其中 1 个",
         "；0xF9D8 是 代码页 950 的 裏 U+88CF：--from cp950 可转换它；", " 个转换线程\n"},
        {"zh_TW.UTF-8", "無法開啟", "要寫入的資料夾不存在",
         "輸出就是此輸入；--in-place 可原地轉換它",
         "請嘗試執行「ziqiao-cli --help」來獲取更多資訊。",
         "符號連結，未跟隨（--follow-links 會跟隨）", "略過了 1 個檔案",
         "選項「-j」需要 1 到 64 之間的數",
         "用法：ziqiao-cli -s|-t [--from 字元集] [--to 字元集] [選項]... [輸入]...\n",
         "1 個字元遺失，以填充字元代替；--to gbk 可保留其中 1 個",
         "；0xF9D8 是 字碼頁 950 的 裏 U+88CF：--from cp950 可轉換它；", " 個轉換執行緒\n"},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop: the environment is restored at its end, also when
        // `continue` leaves early.
        const InLocale locale(c.locale);
        if (!locale.Available()) {
            ADD_FAILURE() << c.locale << " is not generated here (scripts/install-deps.sh does it)";
            continue;
        }
        const ByteString missing = dir / "missing.txt";
        // The slash binds tighter than the plus, so in these expectations a path is joined first
        // and then added to the text.
        EXPECT_EQ(Spawn({"-s", missing}).err, "ziqiao-cli: " + missing + ": " + c.cannotOpen +
                                                  ": " + locale.Cause(ENOENT) + "\n")
            << c.locale;
        // Here the input exists and the parent of the output does not, so the message has to name
        // the output and not the input.
        const ByteString nowhere = dir / "nowhere/out.txt";
        EXPECT_EQ(Spawn({"-s", "-o", nowhere, dir / "a.txt"}).err,
                  "ziqiao-cli: " + nowhere + ": " + c.noFolder + ": " + locale.Cause(ENOENT) + "\n")
            << c.locale;
        // A folder given without -r is no usable input; the system's words for EISDIR are the
        // whole message.
        EXPECT_EQ(Spawn({"-s", dir.path()}).err,
                  "ziqiao-cli: " + dir.path() + ": " + locale.Cause(EISDIR) + "\n")
            << c.locale;
        EXPECT_EQ(Spawn({"-s", "-o", dir / "a.txt", dir / "a.txt"}).err,
                  "ziqiao-cli: " + dir / "a.txt" + ": " + c.outputIsInput + "\n")
            << c.locale;
        const Finished usage = Spawn({"--to-nowhere"});
        EXPECT_TRUE(usage.err.ends_with("\n" + c.tryHelp + "\n")) << c.locale << ": " << usage.err;
        // 65 is the first number above the accepted range of 1 to 64.
        EXPECT_EQ(Spawn({"-s", "-j", "65"}).err,
                  "ziqiao-cli: " + c.badJobs + "\n" + c.tryHelp + "\n")
            << c.locale;
        const ByteString help = Spawn({"--help"}).out;
        EXPECT_TRUE(help.starts_with(c.helpStart)) << c.locale;
        EXPECT_TRUE(Spawn({"--version", "--verbose"}).out.ends_with(c.threads)) << c.locale;
        // Each section is translated on its own: none may be left out.
        if (c.locale != ByteString("C")) {
            // English text that remains in a translated help points to a section without a
            // translation. The C locale is left out because its help is English.
            for (const char* english :
                 {"\nSets:\n", "\nConversion:\n", "\nOutput:\n", "\nLosses and checks:\n",
                  "\nSpeed:\n", "show this help", "\nExit status:\n"})
                EXPECT_EQ(help.find(english), ByteString::npos) << c.locale << ": " << english;
        }
        // A BIG5 character that GB2312 lacks.
        EXPECT_EQ(Spawn({"-s", "--chars"}, "a\xC9\x4E\n").err,
                  "ziqiao-cli: <stdin>: " + c.summary + "\n")
            << c.locale;
        // The character shows in a UTF-8 locale only.
        const Finished cp950 = Spawn({"-s"}, "\xF9\xD8\n");
        EXPECT_NE(cp950.err.find(c.wider), ByteString::npos) << c.locale << ": " << cp950.err;
        // The folder mode's.
        EXPECT_EQ(Spawn({"-s", "-r", "--in-place", tree}).err,
                  "ziqiao-cli: " + tree + "/link: " + c.link + "\nziqiao-cli: " + c.skipped + "\n")
            << c.locale;
    }
    // The system's words differ by language, or the test proves nothing.
    EXPECT_NE(InLocale("C").Cause(ENOENT), InLocale("zh_CN.UTF-8").Cause(ENOENT));
}

TEST(EndToEnd, FilterFromStandardInput) {
    const ByteString big5 = Sample("taohuayuan-big5.txt");
    const Finished r = Spawn({"-s", "--chars", "-q"}, big5);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, RawOutput(big5, ToSimplified));
    EXPECT_EQ(r.err, "");  // and no progress line: standard error is no terminal
}

// Through a pipe the reads come in whatever pieces the writer makes.
TEST(EndToEnd, PipedInputInOddPiecesGivesTheWholeResult) {
    ByteString source;
#ifdef ZIQIAO_TEST_CORPUS_DIR
    source = ReadFile(ZIQIAO_TEST_CORPUS_DIR "/gb2312.txt");
#else
    // Each round adds 12 bytes: two characters of two bytes, five of " line", CR, LF and a tab.
    // That makes 240000 bytes, more than a pipe usually holds, so the writer and the program have
    // to take turns.
    for (int i = 0; i < 20000; ++i) source += "\xB9\xFA\xCC\xE5 line\r\n\t";
#endif
    for (const std::vector<ByteString>& args :
         {std::vector<ByteString>{"-t", "-q"},
          std::vector<ByteString>{"-t", "-q", "--window-format"}}) {
        int pipeFds[2];
        // Close-on-exec keeps the child from inheriting the write end. If it held a copy, it would
        // never see the end of its own input.
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        // Writing needs its own thread, because Spawn returns only when the child has ended and
        // the child ends only after all the input was read. Closing the descriptor is what tells
        // the child that the input is over.
        std::thread writer([&source, fd = pipeFds[1]] {
            std::size_t at = 0, piece = 1;
            while (at < source.size()) {
                // The last piece is cut to what remains. In the generated text the first piece is
                // a single byte, half of a character, so the program has to carry it over to its
                // next read.
                const std::size_t n = std::min(piece, source.size() - at);
                if (::write(fd, source.data() + at, n) != static_cast<ssize_t>(n)) break;
                at += n;
                piece = piece * 7 % 65521 + 1;  // 1, 8, 57, 400, ...: never a round size
            }
            ::close(fd);
        });
        const Finished r = Spawn(args, pipeFds[0]);
        ::close(pipeFds[0]);
        // The thread reads `source` by reference and must be done before that goes away;
        // destroying a std::thread that was not joined would also end the whole test program.
        writer.join();
        EXPECT_EQ(r.status, 0) << r.err;
        const CliResult whole = RunWith(args, source);
        // A plain comparison, so that a failure prints two sizes instead of two whole texts.
        EXPECT_TRUE(r.out == whole.out) << "sizes " << r.out.size() << " and " << whole.out.size();
    }
}

TEST(EndToEnd, InPlaceAndExitStatuses) {
    TempDir dir;
    const ByteString gb = Sample("taohuayuan-gb2312.txt");
    WriteFile(dir / "a.txt", gb);
    const Finished inPlace = Spawn({"-t", "--chars", "-q", "--in-place", dir / "a.txt"});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(ReadFile(dir / "a.txt"), RawOutput(gb, ToTraditional));
    // The input is the only name left, so the temporary file of the replacement is gone as well.
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"});

    // A file that another run holds is neither read nor replaced.
    {
        // The file holds Traditional text by now, so -s would have something to change if the lock
        // were ignored.
        const ByteString before = ReadFile(dir / "a.txt");
        // The lock lasts until the end of this block.
        LockHolder held(dir / "a.txt");
        const Finished refused = Spawn({"-s", "-q", "--in-place", dir / "a.txt"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "ziqiao-cli: " + dir / "a.txt" + ": in use by another program\n");
        EXPECT_EQ(ReadFile(dir / "a.txt"), before);
        EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"});
    }

    // Each failure has its own status for scripts: 3 for a character lost under --strict, 4 for
    // UTF-8 where BIG5 is expected, 1 for a file that cannot be opened.
    EXPECT_EQ(Spawn({"-s", "--strict", "-q"}, "\xC9\x4E").status, 3);
    EXPECT_EQ(Spawn({"-s"}, Sample("taohuayuan-utf8.txt")).status, 4);
    EXPECT_EQ(Spawn({"-s", dir / "missing"}).status, 1);
}

// Readers share a source; a run that replaces it has it alone.
TEST(EndToEnd, ReadersShareTheSourceAWriterHasItAlone) {
    const struct {
        const char* what;
        // The flock mode the other holder has. A shared lock admits further shared ones, while an
        // exclusive one goes with no other: a reader passes beside LOCK_SH only, and a run that
        // replaces the file fails even there.
        int held;
        bool inPlace;
        int status;
    } cases[] = {
        {"read while another reads", LOCK_SH, false, 0},
        {"read while another writes", LOCK_EX, false, 1},
        {"replaced while another reads", LOCK_SH, true, 1},
    };
    const ByteString gb = Sample("taohuayuan-gb2312.txt");
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", gb);
        LockHolder held(dir / "a.txt", c.held);
        std::vector<ByteString> args = {"-t", "--chars", "-q", dir / "a.txt"};
        // Inserted after "--chars", so the options still stand before the file name.
        if (c.inPlace) args.insert(args.begin() + 2, "--in-place");
        const Finished run = Spawn(args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        if (c.status == 0) {
            EXPECT_TRUE(run.out == RawOutput(gb, ToTraditional)) << c.what << ": other output";
        } else {
            EXPECT_EQ(run.err, "ziqiao-cli: " + dir / "a.txt" + ": in use by another program\n")
                << c.what;
        }
        // Holds for all three cases: the first only reads, and the other two are refused before
        // they change anything.
        EXPECT_EQ(ReadFile(dir / "a.txt"), gb) << c.what;
    }
}

// Reaps a child from Start for tests that do not need a Finished; the status follows the same rule
// as in Spawn.
int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Started with streams closed, the program must not take a file it opens
// for one of them: a report written to "standard error" would land in the
// output.
TEST(EndToEnd, ClosedStreamsTakeNoFileForThemselves) {
    TempDir dir;
    const ByteString source = "text\xC9\x4E\n";
    WriteFile(dir / "in.txt", source);
    const MemoryFile in;
    // A new descriptor gets the lowest free number, so with 1 and 2 closed the next files opened
    // could become the standard streams. The source loses a character and --report has something
    // to say, yet the output must hold the conversion alone and the run still succeeds.
    EXPECT_EQ(
        Wait(Start({"-s", "--report", "-o", dir / "out.txt", dir / "in.txt"}, in.fd(), -1, -1)), 0);
    EXPECT_EQ(ReadFile(dir / "out.txt"), RawOutput(source, ToSimplified));

    // Nowhere to write the conversion to: said on standard error.
    const MemoryFile err;
    EXPECT_EQ(Wait(Start({"-s", dir / "in.txt"}, in.fd(), -1, err.fd())), 1);
    EXPECT_EQ(err.Contents(), "ziqiao-cli: <stdout>: cannot write: Bad file descriptor\n");
    // With standard output closed the version text cannot be delivered, and that counts as a
    // failure.
    EXPECT_EQ(Wait(Start({"--version"}, in.fd(), -1, -1)), 1);
}

// Interrupted while writing the output, the program takes its temporary
// file with it and leaves no output at all.
TEST(EndToEnd, AnInterruptLeavesNoTemporaryFile) {
    TempDir dir;
    // A pipe instead of a prepared file: as long as its write end is open the child waits for more
    // input, which holds the run in the middle of its output.
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    MemoryFile out, err;
    const pid_t pid = Start({"-s", "-q", "-o", dir / "out.txt"}, input[0], out.fd(), err.fd());
    ::close(input[0]);
    // More than the checked first megabyte, so that the output has begun.
    const ByteString block(64 * 1024, 'a');
    // 24 blocks of 64 KiB make 1.5 MiB. The pipe holds less, so the later writes return only as
    // the child reads.
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(::write(input[1], block.data(), block.size()),
                  static_cast<ssize_t>(block.size()));
    bool begun = false;
    // Looks up to 500 times, 10 ms apart, so about five seconds at most. The signal must not come
    // before the temporary file exists, or the test would show nothing about its removal.
    for (int tries = 0; tries < 500 && !begun; ++tries) {
        begun = TemporariesOf(pid, dir.path()) == 1;
        if (!begun) ::usleep(10000);
    }
    EXPECT_TRUE(begun) << "no temporary file appeared";
    ::kill(pid, SIGINT);
    int status = 0;
    // The child is reaped before the write end is closed: an earlier end of input could let it
    // finish the output normally.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(input[1]);
    // The program has to die of the signal itself, not exit with a code, so that its parent can
    // tell an interrupt from a failure.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{});
}

// The program takes the character set of its locale from the environment.
TEST(EndToEnd, TheReportWritesCharactersInTheLocalesSet) {
    struct Case {
        const char* locale;
        ByteString line;
    };
    const Case cases[] = {{"C.UTF-8", "<stdin>:1:1: 冇 0xC94E -> filler\n"},
                          {"C", "<stdin>:1:1: 0xC94E -> filler\n"}};
    const char* saved = std::getenv("LC_ALL");
    // A copy, since the setenv calls below may invalidate the pointer from getenv.
    const std::string restore = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        const Finished r = Spawn({"-s", "--report", "--words"}, "\xC9\x4E");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line + "<stdin>: 1 character lost to the filler\n") << c.locale;
    }
    // A variable that was not set is removed again instead of being left with a value.
    if (saved != nullptr)
        ::setenv("LC_ALL", restore.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace ziqiao::cli::test
