// File names that a shell, a terminal or a UTF-8 decoder would mangle go
// through the programs byte for byte, and nothing is ever run through a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

#include "framework/WinApp.h"
#include "tests/fault/FaultSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/ReferenceScan.h"
#include "tests/support/TestTables.h"
#include "text/ConverterCore.h"

namespace {

struct HostileName {
    const char* what;
    ByteString name;
};

void PrintTo(const HostileName& n, std::ostream* os) { *os << n.what; }

// Every name is also tried as a folder, so each must be a valid file name.
const std::vector<HostileName>& HostileNames() {
    static const std::vector<HostileName> names = {
        {"spaces", "two  spaces .txt"},
        {"quotes", "it's \"quoted\".txt"},
        {"semicolon", "a;touch pwned;b.txt"},
        {"command substitution", "$(touch pwned).txt"},
        {"backquotes", "`touch pwned`.txt"},
        {"leading dash", "-o"},
        {"leading double dash", "--help"},
        {"newline", "line\nbreak.txt"},
        {"carriage return and tab", "cr\rtab\t.txt"},
        {"shell signs", "*?[a]|&>x<y!#~{b,c}.txt"},
        {"BIG5 bytes, not UTF-8", "\xA4\xA4\xA4\xE5.txt"},
        {"stray continuation bytes", "\x80\xBF\xFF\xFE.txt"},
        {"overlong UTF-8 slash", "over\xC0\xAFlong.txt"},
        {"UTF-8 hanzi", "中文 名.txt"},
    };
    return names;
}

const ByteString& Big5Source() {
    static const ByteString text =
        Bytes({0xA4, 0xA4, 0xA4, 0xE5, ' ', 'a', '\t', 0xB0, 0xEA, '\r', '\n', 0xBB, 0x4F});
    return text;
}

// The names in a folder, exactly as the system holds them.
std::set<ByteString> NamesIn(const ByteString& folder) {
    std::set<ByteString> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().native());
    return names;
}

class HostileNameTest : public ::testing::TestWithParam<HostileName> {
protected:
    HostileNameTest() { core.SetTableSource(FixedTables(t.tables)); }
    // Runs the window's command on the chosen names.
    void RunWindow(const ByteString& source, const ByteString& target) {
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
        t.boxes.shown.clear();
        outcome.reset();
        ziqiao::DispatchCommand([this] { outcome = core.RunConversion(); });
    }

    TempDir dir;
    TestTables t;
    ziqiao::ConverterCore core;
    std::optional<ziqiao::RunOutcome> outcome;  // none where the run failed
};

TEST_P(HostileNameTest, WindowRunConvertsUnderTheName) {
    const ByteString& name = GetParam().name;
    ::mkdir((dir / name).c_str(), 0755);  // a folder of that name too
    const ByteString source = dir / name + "/" + name;
    const ByteString target = dir / name + "/" + name + ".out";
    WriteFile(source, Big5Source());

    RunWindow(source, target);
    EXPECT_EQ(outcome, ziqiao::RunOutcome::Converted);
    EXPECT_TRUE(t.boxes.shown.empty());
    EXPECT_EQ(ReadFile(target),
              ziqiao::testing::ReferenceRun(t.tables.big5ToGb, Big5Source(), true));
    EXPECT_EQ(NamesIn(dir / name), (std::set<ByteString>{name, name + ".out"}));
    EXPECT_EQ(NamesIn(dir.path()), std::set<ByteString>{name}) << "nothing was run";
}

// A failure report carries the name byte for byte, whatever it holds.
TEST_P(HostileNameTest, WindowReportNamesThePathUnchanged) {
    const ByteString& name = GetParam().name;
    RunWindow(dir / name, dir / "out.txt");
    EXPECT_EQ(outcome, std::nullopt);
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "没有找到 " + dir / name + "。");
    EXPECT_FALSE(Exists(dir / "out.txt"));
}

// The command line, the real program: names as arguments, in -o and -d.
// Reads back a name as a shell would: '...' and $'...' pieces, or plain.
ByteString Unquoted(const ByteString& shown) {
    if (shown.empty() || (shown[0] != '\'' && !shown.starts_with("$'"))) return shown;
    ByteString out;
    for (std::size_t i = 0; i < shown.size();) {
        if (shown[i] == '\'') {
            const auto end = shown.find('\'', i + 1);
            if (end == ByteString::npos) return "<unbalanced>";
            out += shown.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (shown.compare(i, 2, "$'") == 0) {
            for (i += 2; i < shown.size() && shown[i] != '\'';) {
                if (shown[i] != '\\' || i + 1 >= shown.size()) return "<bad escape>";
                const char c = shown[i + 1];
                const char* named = "a\ab\bf\fn\nr\rt\tv\v\\\\''";
                const char* at = std::strchr(named, c);
                if (c != 0 && at != nullptr && (at - named) % 2 == 0) {
                    out += at[1];
                    i += 2;
                } else {
                    out += static_cast<char>(std::stoi(shown.substr(i + 1, 3), nullptr, 8));
                    i += 4;
                }
            }
            ++i;
        } else if (shown.compare(i, 2, "\\'") == 0) {
            out += '\'';
            i += 2;
        } else {
            return "<stray " + shown.substr(i) + ">";
        }
    }
    return out;
}

TEST_P(HostileNameTest, CommandLineConvertsUnderTheName) {
    const ByteString& name = GetParam().name;
    const ByteString expected =
        ziqiao::testing::ReferenceScan(t.tables.big5ToGb, Big5Source(), true);
    ::mkdir((dir / name).c_str(), 0755);
    ::mkdir((dir / "src").c_str(), 0755);
    WriteFile(dir / "src/" + name, Big5Source());

    ziqiao::fault::ProgramCall toFile;
    toFile.args = {"-s", "--force", "-o", dir / name + "/" + name, "--", dir / "src/" + name};
    const ziqiao::fault::ProgramRun one = ziqiao::fault::RunProgram(ZIQIAO_CLI_PATH, toFile);
    EXPECT_EQ(one.Describe(), "exit 0") << one.err;
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(ReadFile(dir / name + "/" + name), expected);

    ziqiao::fault::ProgramCall toFolder;
    toFolder.args = {"-s", "--force", "-d", dir / name, dir / "src/" + name};
    ::unlink((dir / name + "/" + name).c_str());
    const ziqiao::fault::ProgramRun two = ziqiao::fault::RunProgram(ZIQIAO_CLI_PATH, toFolder);
    EXPECT_EQ(two.Describe(), "exit 0") << two.err;
    EXPECT_EQ(ReadFile(dir / name + "/" + name), expected);
    EXPECT_EQ(NamesIn(dir / name), std::set<ByteString>{name});
    EXPECT_EQ(NamesIn(dir.path()), (std::set<ByteString>{"src", name})) << "nothing was run";

    // A failure names the path on one line, quoted for a shell where it must
    // be, and it reads back byte for byte.
    ziqiao::fault::ProgramCall missing;
    const ByteString path = dir / name + "/missing " + name;
    missing.args = {"-s", "--force", "--", path};
    const ziqiao::fault::ProgramRun three = ziqiao::fault::RunProgram(ZIQIAO_CLI_PATH, missing);
    EXPECT_EQ(three.Describe(), "exit 1");
    const ByteString head = "ziqiao-cli: ",
                     tail = ": cannot open: " + ByteString(std::strerror(ENOENT)) + "\n";
    ASSERT_TRUE(three.err.starts_with(head) && three.err.ends_with(tail)) << three.err;
    EXPECT_EQ(std::count(three.err.begin(), three.err.end(), '\n'), 1) << three.err;
    const ByteString shown =
        three.err.substr(head.size(), three.err.size() - head.size() - tail.size());
    EXPECT_EQ(Unquoted(shown), path) << shown;
}

// Relative names that look like options, from inside the folder.
TEST(HostileNameCommandLineTest, NamesThatLookLikeOptions) {
    TempDir dir;
    TestTables t;
    const ByteString expected =
        ziqiao::testing::ReferenceScan(t.tables.big5ToGb, Big5Source(), true);
    WriteFile(dir / "-t", Big5Source());
    ziqiao::fault::ProgramCall call;
    call.args = {"-s", "--force", "-o", "--help", "--", "-t"};
    const ByteString folder = dir.path();
    call.setup = [folder] {
        if (::chdir(folder.c_str()) != 0) ::_exit(125);
    };
    const ziqiao::fault::ProgramRun run = ziqiao::fault::RunProgram(ZIQIAO_CLI_PATH, call);
    EXPECT_EQ(run.Describe(), "exit 0") << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(dir / "--help"), expected);
    EXPECT_EQ(ReadFile(dir / "-t"), Big5Source());
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(HostileNames()),
                         [](const auto& p) {
                             ByteString id;
                             for (char c : ByteString(p.param.what))
                                 id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return id;
                         });

// ---- Nothing goes through a shell ------------------------------------------

// The source without its comments, so that prose about a shell is no match.
ByteString WithoutComments(const ByteString& code) {
    ByteString out;
    for (std::size_t i = 0; i < code.size();) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == ByteString::npos) break;
        } else if (code.compare(i, 2, "/*") == 0) {
            const auto end = code.find("*/", i + 2);
            i = end == ByteString::npos ? code.size() : end + 2;
        } else if (code[i] == '"' || code[i] == '\'') {
            // Copy a literal whole: "//" inside one is no comment.
            const char quote = code[i];
            out += code[i++];
            while (i < code.size() && code[i] != quote) {
                if (code[i] == '\\' && i + 1 < code.size()) out += code[i++];
                out += code[i++];
            }
            if (i < code.size()) out += code[i++];
        } else {
            out += code[i++];
        }
    }
    return out;
}

// Calls that hand a command line to a shell, or expand words like one. The
// Windows shell's "open" of one document with no parameters is no command
// line: the system starts the file's associated program with it.
const std::regex& ShellCall() {
    static const std::regex re(
        R"((^|[^A-Za-z0-9_.>])(system|popen|wordexp|execl|execlp)\s*\(|"(/bin/|/usr/bin/)?(ba|da|z)?sh"|"-c")"
        R"(|QProcess::startCommand)"
        R"(|ShellExecute(?!W\(\s*[^,()]*(\(\))?,\s*L"open",\s*[^,]*,\s*nullptr\s*,))");
    return re;
}

TEST(NoShellTest, TheProbeFindsShellCalls) {
    const struct {
        const char* code;
        bool shell;
    } cases[] = {
        {"std::system(command.c_str());", true},
        {"::system(\"ls\");", true},
        {"FILE* p = popen(cmd, \"r\");", true},
        {"execl(\"/bin/sh\", \"sh\", \"-c\", cmd, nullptr);", true},
        {"QProcess::startDetached(\"sh\", {\"-c\", line});", true},
        {"process.startCommand(line);  QProcess::startCommand", true},
        {"// system(\"x\") is never called", false},
        {"/* popen( */ int x;", false},
        {"const SystemCalls& calls = SystemCalls::Real();", false},
        {"m_calls.write(fd, data, n);", false},
        {"execve(path, argv, envp);", false},
        {"QDesktopServices::openUrl(QUrl::fromLocalFile(path));", false},
        {"const char* s = \"http://x\"; system(s);", true},
        {"ShellExecuteW(owner, L\"open\", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);", false},
        {"ShellExecuteW(Owner(), L\"open\", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);",
         false},
        {"ShellExecuteW(owner, L\"open\", L\"cmd.exe\", args.c_str(), nullptr, SW_SHOW);", true},
        {"ShellExecuteW(owner, nullptr, file.c_str(), nullptr, nullptr, SW_SHOW);", true},
        {"ShellExecuteA(owner, \"open\", file, nullptr, nullptr, SW_SHOW);", true},
        {"ShellExecuteExW(&info);", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::regex_search(WithoutComments(c.code), ShellCall()), c.shell) << c.code;
}

// The tests, fuzzers and benchmarks too: a test that goes through a shell
// would pass a hostile name on to it. This file's own probe cases are the
// one place where shell calls are written on purpose.
TEST(NoShellTest, NoSourceCallsAShell) {
    const std::filesystem::path self = std::filesystem::path(ZIQIAO_SOURCE_DIR) / __FILE__;
    std::size_t files = 0, tests = 0;
    for (const char* folder :
         {"platform", "ui", "cli", "app", "text", "convert", "gui", "tests", "fuzz", "bench"}) {
        const std::filesystem::path root = std::filesystem::path(ZIQIAO_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc"))
                continue;
            if (std::filesystem::equivalent(entry.path(), self)) continue;
            ++files;
            if (folder == std::string_view("tests")) ++tests;
            const ByteString code = WithoutComments(ReadFile(entry.path().string()));
            std::smatch match;
            EXPECT_FALSE(std::regex_search(code, match, ShellCall()))
                << entry.path().string() << ": " << match.str();
        }
    }
    EXPECT_GT(files, 10u) << "the sources were not found";
    EXPECT_GT(tests, 10u) << "the tests' sources were not found";
}

}  // namespace
