// The command line's own paths on Windows, run in process: the replacing
// write over MoveFileExW, a file held by another program, the same file
// under two names, both separators and names beyond the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/win32/Utf16.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/SystemWords.h"
#include "tests/windows/FileHolder.h"

namespace ziqiao::cli::test {
namespace {

using ziqiao::testing::FormattedMessage;
using ziqiao::testing::Holder;
using ziqiao::testing::SystemWords;

// GB2312 text and what -t makes of it: 中文 and a line end.
const ByteString kGb = "\xD6\xD0\xCE\xC4\n";

ByteString Big5Of(const ByteString& gb) { return RunWith({"-t"}, gb).out; }

// The new text takes the old one's place whole: a longer old text leaves
// no tail, and no temporary file stays beside it.
TEST(WindowsCli, ReplacedFileKeepsNothingOfTheOldText) {
    const TempDir dir;
    const ByteString expected = Big5Of(kGb);
    ASSERT_FALSE(expected.empty());
    WriteFile(dir / "a.txt", kGb);
    WriteFile(dir / "out.txt", ByteString(10000, 'x'));
    const CliResult toOther = RunWith({"-t", "-o", dir / "out.txt", dir / "a.txt"});
    EXPECT_EQ(toOther.status, kSuccess) << toOther.err;
    EXPECT_EQ(ReadFile(dir / "out.txt"), expected);

    WriteFile(dir / "b.txt", kGb);
    const CliResult inPlace = RunWith({"-t", "--in-place", dir / "a.txt", dir / "b.txt"});
    EXPECT_EQ(inPlace.status, kSuccess) << inPlace.err;
    EXPECT_EQ(ReadFile(dir / "a.txt"), expected);
    EXPECT_EQ(ReadFile(dir / "b.txt"), expected);
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"a.txt", "b.txt", "out.txt"}));
}

// What Windows keeps of a file of its own, its attributes, a replaced file
// keeps too; a read-only one is not replaced at all.
TEST(WindowsCli, AReplacedFileKeepsItsAttributes) {
    const TempDir dir;
    WriteFile(dir / "a.txt", kGb);
    const std::wstring path = Utf16(dir / "a.txt");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const CliResult r = RunWith({"-t", "--in-place", dir / "a.txt"});
    EXPECT_EQ(r.status, kSuccess) << r.err;
    EXPECT_EQ(ReadFile(dir / "a.txt"), Big5Of(kGb));
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    WriteFile(dir / "b.txt", kGb);
    const std::wstring readOnly = Utf16(dir / "b.txt");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const CliResult refused = RunWith({"-t", "--in-place", dir / "b.txt"});
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(refused.status, kFileFailed);
    EXPECT_EQ(refused.err,
              "ziqiao-cli: " + dir / "b.txt" + ": cannot write: " + SystemWords(EACCES) + "\n");
    EXPECT_EQ(ReadFile(dir / "b.txt"), kGb);
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"a.txt", "b.txt"}));
}

// A file that another program holds, as target or as input to be replaced,
// is a sharing violation: named as in use, and left as it was.
TEST(WindowsCli, AHeldFileIsInUseByAnotherProgram) {
    const TempDir dir;
    WriteFile(dir / "a.txt", kGb);
    WriteFile(dir / "out.txt", "old");
    const struct {
        DWORD share;
        std::vector<ByteString> args;
        ByteString held;
    } cases[] = {
        {0, {"-t", "-o", dir / "out.txt", dir / "a.txt"}, dir / "out.txt"},
        {FILE_SHARE_READ, {"-t", "-o", dir / "out.txt", dir / "a.txt"}, dir / "out.txt"},
        {0, {"-t", dir / "a.txt"}, dir / "a.txt"},
        {FILE_SHARE_READ, {"-t", "--in-place", dir / "a.txt"}, dir / "a.txt"},
    };
    for (const auto& c : cases) {
        const ByteString before = ReadFile(c.held);
        {
            const Holder held(c.held, GENERIC_READ, c.share);
            const CliResult r = RunWith(c.args);
            EXPECT_EQ(r.status, kFileFailed);
            EXPECT_EQ(r.err, "ziqiao-cli: " + c.held + ": in use by another program\n");
        }
        EXPECT_EQ(ReadFile(c.held), before) << c.held;
    }
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"a.txt", "out.txt"}));
}

// One file under two names, by its file index: another spelling of its path
// or a hard link of it.
TEST(WindowsCli, SameFileUnderTwoNamesIsFoundByItsIndex) {
    const TempDir dir;
    WriteFile(dir / "a.txt", kGb);
    ASSERT_TRUE(
        CreateHardLinkW(Utf16(dir / "hard.txt").c_str(), Utf16(dir / "a.txt").c_str(), nullptr));
    const ByteString backslashed = dir.path() + "\\.\\a.txt";
    for (const ByteString& other : {backslashed, dir / "hard.txt"}) {
        const CliResult r = RunWith({"-t", "-o", other, dir / "a.txt"});
        EXPECT_EQ(r.status, kFileFailed);
        EXPECT_EQ(r.err, "ziqiao-cli: " + other +
                             ": the output is this input; --in-place converts it in place\n");
        EXPECT_EQ(ReadFile(dir / "a.txt"), kGb);
    }
    // Named twice to be replaced, converted once, and not back again; the
    // new file is not the hard link's, which keeps the old text.
    const CliResult r = RunWith({"-t", "--in-place", dir / "a.txt", backslashed});
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.err, "ziqiao-cli: " + dir / "a.txt" +
                         ": its 1 other hard link keeps the old contents (--keep-links writes "
                         "into the file itself)\n"
                         "ziqiao-cli: " +
                         backslashed + ": the same file as an input before it; converted once\n");
    EXPECT_EQ(ReadFile(dir / "a.txt"), Big5Of(kGb));
    EXPECT_EQ(ReadFile(dir / "hard.txt"), kGb);
}

// --keep-links writes into the file itself, through its hold on it: every
// hard link sees the new text, in place or as another input's output.
TEST(WindowsCli, KeepLinksWritesIntoTheFileThatEveryLinkNames) {
    const TempDir dir;
    WriteFile(dir / "a.txt", kGb);
    WriteFile(dir / "b.txt", ByteString(5000, 'x'));
    ASSERT_TRUE(
        CreateHardLinkW(Utf16(dir / "a2.txt").c_str(), Utf16(dir / "a.txt").c_str(), nullptr));
    ASSERT_TRUE(
        CreateHardLinkW(Utf16(dir / "b2.txt").c_str(), Utf16(dir / "b.txt").c_str(), nullptr));
    const CliResult inPlace = RunWith({"-t", "--in-place", "--keep-links", dir / "a.txt"});
    EXPECT_EQ(inPlace.status, kSuccess) << inPlace.err;
    EXPECT_EQ(inPlace.err, "");
    EXPECT_EQ(ReadFile(dir / "a2.txt"), Big5Of(kGb));
    const CliResult other = RunWith({"-s", "--keep-links", "-o", dir / "b.txt", dir / "a.txt"});
    EXPECT_EQ(other.status, kSuccess) << other.err;
    EXPECT_EQ(ReadFile(dir / "b2.txt"), kGb);
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"a.txt", "a2.txt", "b.txt", "b2.txt"}));
}

// '\' separates as '/' does, for inputs, -d and the folders of -r.
TEST(WindowsCli, BackslashesSeparateFolders) {
    const TempDir dir;
    const std::string root = dir.path();
    ASSERT_TRUE(CreateDirectoryW(Utf16(root + "\\src").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Utf16(root + "\\src\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Utf16(root + "\\out").c_str(), nullptr));
    WriteFile(root + "\\src\\sub\\a.txt", kGb);
    const CliResult one = RunWith({"-t", "-d", root + "\\out", root + "\\src\\sub\\a.txt"});
    EXPECT_EQ(one.status, kSuccess) << one.err;
    EXPECT_EQ(ReadFile(root + "/out/a.txt"), Big5Of(kGb));
    const CliResult tree = RunWith({"-t", "-r", "-d", root + "\\out", root + "\\src"});
    EXPECT_EQ(tree.status, kSuccess) << tree.err;
    EXPECT_EQ(ReadFile(root + "/out/src/sub/a.txt"), Big5Of(kGb));
}

// Names are UTF-8 inside and UTF-16 to the system: none goes through the
// ANSI code page, in which 桃 and 源 are the only ones of these names it has.
TEST(WindowsCli, NamesBeyondTheCodePage) {
    const TempDir dir;
    const ByteString input = dir / "桃花源記 ☯ ꙮ.txt";
    const ByteString output = dir / "목록 — 出力.txt";
    WriteFile(input, kGb);
    const CliResult r = RunWith({"-t", "-o", output, input});
    EXPECT_EQ(r.status, kSuccess) << r.err;
    EXPECT_EQ(ReadFile(output), Big5Of(kGb));
    const ByteString missing = dir / "無.txt";
    const CliResult none = RunWith({"-t", missing});
    EXPECT_EQ(none.status, kFileFailed);
    EXPECT_EQ(none.err, "ziqiao-cli: " + missing + ": cannot open: " + SystemWords(ENOENT) + "\n");
}

// Paths of more than MAX_PATH characters, for every way a file is written:
// no fixed buffer of the program's cuts them.
TEST(WindowsCli, PathsBeyondMaxPath) {
    const TempDir dir;
    ByteString deep = dir.path();
    for (int i = 0; deep.size() < 300; ++i) {
        deep += "\\" + ByteString(40, static_cast<char>('a' + i));
        ASSERT_TRUE(CreateDirectoryW(Utf16(deep).c_str(), nullptr)) << GetLastError();
    }
    const ByteString input = deep + "\\源文件.txt";
    ASSERT_GT(input.size(), 300u);
    const ByteString expected = Big5Of(kGb);
    ASSERT_TRUE(CreateDirectoryW(Utf16(deep + "\\out").c_str(), nullptr));
    const struct {
        std::vector<ByteString> args;
        ByteString written;
    } cases[] = {
        {{"-t", "-o", deep + "\\结果.txt", input}, deep + "\\结果.txt"},
        {{"-t", "-d", deep + "\\out", input}, deep + "\\out\\源文件.txt"},
        {{"-t", "--in-place", input}, input},
    };
    for (const auto& c : cases) {
        WriteFile(input, kGb);
        const CliResult r = RunWith(c.args);
        EXPECT_EQ(r.status, kSuccess) << c.written << ": " << r.err;
        EXPECT_EQ(ReadFile(c.written), expected) << c.written;
    }
}

// The program itself, as a user starts it with `environment` set: what it
// writes to its standard error; its catalogues lie beside it.
ByteString ErrorsOfTheProgram(
    const std::vector<ByteString>& args,
    const std::vector<std::pair<const wchar_t*, const wchar_t*>>& environment) {
    std::vector<std::pair<const wchar_t*, std::wstring>> before;  // set again after the start
    for (const auto& [name, value] : environment) {
        wchar_t old[256];
        const DWORD n = GetEnvironmentVariableW(name, old, 256);
        before.emplace_back(name, n > 0 && n < 256 ? std::wstring(old, n) : std::wstring());
        SetEnvironmentVariableW(name, value);
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0)) return "no pipe";
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = L"\"" + Utf16(ZIQIAO_CLI_EXE) + L"\"";
    for (const ByteString& arg : args) line += L" \"" + Utf16(arg) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = write;
    start.hStdError = write;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
    CloseHandle(write);
    for (const auto& [name, value] : before)
        SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
    if (!started) {
        CloseHandle(read);
        return "not started: error " + std::to_string(GetLastError());
    }
    ByteString output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    CloseHandle(read);
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return output;
}

// A missing file's cause is the system's own words in the catalogue's
// language, not the C runtime's English inside a Chinese message.
TEST(WindowsCli, TheSystemsWordsAreInTheMessagesLanguage) {
    const TempDir dir;
    const ByteString missing = dir / "無.txt";
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    const struct {
        const wchar_t* locale;
        const wchar_t* languages;
        ByteString cannotOpen;
        LANGID language;
    } cases[] = {
        {L"zh_CN.UTF-8", nullptr, "无法打开", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)},
        {L"zh_TW.UTF-8", nullptr, "無法開啟",
         MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL)},
        {L"zh_CN.UTF-8", L"en", "cannot open", english},
        {L"C", nullptr, "cannot open", english},
    };
    for (const auto& c : cases) {
        const ByteString words = FormattedMessage(ERROR_FILE_NOT_FOUND, c.language);
        ASSERT_FALSE(words.empty());
        if (c.language != english) {
            EXPECT_NE(words, FormattedMessage(ERROR_FILE_NOT_FOUND, english));
        }
        const ByteString err = ErrorsOfTheProgram(
            {"-t", missing}, {{L"LC_ALL", c.locale}, {L"LANGUAGE", c.languages}});
        EXPECT_EQ(err, "ziqiao-cli: " + missing + ": " + c.cannotOpen + ": " + words + "\n");
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
