// The files on Windows: share modes, the replacing write over MoveFileExW,
// binary bytes and 64-bit sizes, UTF-8 names, both separators, and the
// same-file test by volume serial and file index.
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cerrno>
#include <filesystem>

#include "framework/WinApp.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/StdioFile.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/TestTables.h"
#include "tests/support/WindowReference.h"
#include "tests/windows/FileHolder.h"
#include "text/ConverterCore.h"

namespace {

using ziqiao::testing::Holder;

constexpr unsigned kRead = CStdioFile::modeRead | CStdioFile::typeBinary;
constexpr unsigned kWrite = CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary;
constexpr unsigned kReplace = kWrite | CStdioFile::modeReplace;

// The error code of opening `path` as another program would, while held.
DWORD OpenedElsewhere(const ByteString& path) {
    const HANDLE h = CreateFileW(ziqiao::Utf16(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return ERROR_SUCCESS;
}

// However generous the other handle's own sharing, a file it holds for
// reading or writing opens for nothing here: natively a sharing violation,
// and the target keeps its bytes and gets no temporary file beside it.
TEST(WindowsFiles, AFileHeldElsewhereIsASharingViolation) {
    const DWORD everyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const struct {
        const char* what;
        DWORD access, share;
    } holders[] = {
        {"a reader sharing all", GENERIC_READ, everyShare},
        {"a writer sharing all", GENERIC_WRITE, everyShare},
        {"a reader sharing nothing", GENERIC_READ, 0},
    };
    for (const auto& h : holders) {
        for (const unsigned flags : {kRead, kWrite, kReplace}) {
            SCOPED_TRACE(std::string(h.what) + ", flags " + std::to_string(flags));
            TempDir dir;
            const ByteString path = dir / "held.txt";
            WriteFile(path, "keep me");
            const Holder held(path, h.access, h.share);
            try {
                CStdioFile file(path, flags);
                ADD_FAILURE() << "opened a held file";
            } catch (const CFileException& e) {
                EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
                EXPECT_EQ(e.m_lOsError, static_cast<int>(ERROR_SHARING_VIOLATION));
                EXPECT_EQ(e.m_strFileName, path);
            }
            EXPECT_EQ(dir.Names(), std::vector<ByteString>{"held.txt"});
        }
    }
}

// While open here, a file is nobody else's: not another program's, whatever
// it shares, nor a second open of this process.
TEST(WindowsFiles, AnOpenFileIsHeldWithoutSharing) {
    for (const unsigned flags : {kRead, kWrite, kReplace}) {
        SCOPED_TRACE(flags);
        TempDir dir;
        const ByteString path = dir / "a.txt";
        WriteFile(path, "a");
        {
            CStdioFile file(path, flags);
            EXPECT_EQ(OpenedElsewhere(path), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            EXPECT_THROW(CStdioFile(path, kRead), CFileException);
        }
        EXPECT_EQ(OpenedElsewhere(path), static_cast<DWORD>(ERROR_SUCCESS));
    }
}

// The run's failures by their cause, from the system's own codes: a held
// source, a held target and the source as its own target are sharing
// violations; nothing is written.
TEST(WindowsFiles, TheRunReportsEachFailureByItsCause) {
    TempDir dir;
    TestTables t;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(t.tables));
    WriteFile(dir / "in.txt", "text");
    WriteFile(dir / "held.txt", "keep me");
    std::filesystem::create_directory(FsPath(dir / "folder"));
    const Holder held(dir / "held.txt", GENERIC_READ, FILE_SHARE_READ);
    const struct {
        ByteString source, target;
        const char* text;
        ByteString named;
    } cases[] = {
        {dir / "missing.txt", dir / "out.txt", "没有找到 %1。", dir / "missing.txt"},
        {dir / "none\\a.txt", dir / "out.txt", "%1 中包含无效的路径。", dir / "none\\a.txt"},
        {dir / "folder", dir / "out.txt", "对 %1 的存取被拒绝。", dir / "folder"},
        {dir / "held.txt", dir / "out.txt", "在存取 %1 时发生共享违例。", dir / "held.txt"},
        {dir / "in.txt", dir / "none/out.txt", "%1 中包含无效的路径。", dir / "none/out.txt"},
        {dir / "in.txt", dir / "folder", "对 %1 的存取被拒绝。", dir / "folder"},
        {dir / "in.txt", dir / "held.txt", "在存取 %1 时发生共享违例。", dir / "held.txt"},
        {dir / "in.txt", dir / "in.txt", "在存取 %1 时发生共享违例。", dir / "in.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        core.m_strSourcePath = core.m_strSourceShown = c.source;
        core.m_strTargetPath = core.m_strTargetShown = c.target;
        t.boxes.shown.clear();
        ziqiao::DispatchCommand([&core] { core.RunConversion(); });
        ByteString text = c.text;
        text.replace(text.find("%1"), 2, c.named);
        ASSERT_EQ(t.boxes.shown.size(), 1u);
        EXPECT_EQ(t.boxes.shown[0].text, text);
        EXPECT_EQ(t.boxes.shown[0].type, MB_OK | MB_ICONSTOP);
    }
    EXPECT_EQ(ReadFile(dir / "in.txt"), "text");
    EXPECT_EQ(ReadFile(dir / "held.txt"), "keep me");
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"folder", "held.txt", "in.txt"}));
}

// The run through real files writes what it makes in memory, byte for byte:
// no CR added before the LF of a CR LF, nothing lost past the buffer's
// size, over a new target and over an old one.
TEST(WindowsFiles, TheRunWritesItsBytesUntranslated) {
    TempDir dir;
    TestTables t;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(t.tables));
    const struct {
        ConversionDirection direction;
        ByteString source;
    } cases[] = {
        {ToSimplified, ReadFile(ZIQIAO_TEST_CORPUS_DIR "/big5.txt")},
        {ToTraditional, ReadFile(ZIQIAO_TEST_CORPUS_DIR "/gb2312.txt")},
        {ToSimplified, ByteString("a\r\nb\n\tc\x1A\0d\r", 11)},
    };
    for (const auto& c : cases) {
        ASSERT_GT(c.source.size(), 10u);
        WriteFile(dir / "in.txt", c.source);
        core.m_strSourcePath = core.m_strSourceShown = dir / "in.txt";
        core.m_strTargetPath = core.m_strTargetShown = dir / "out.txt";
        core.m_nDirection = c.direction;
        t.boxes.shown.clear();
        ziqiao::RunOutcome outcome{};
        ziqiao::DispatchCommand([&] { outcome = core.RunConversion(); });
        EXPECT_TRUE(t.boxes.shown.empty());
        ASSERT_EQ(outcome, ziqiao::RunOutcome::Converted);
        const ByteString written = ReadFile(dir / "out.txt");
        const ByteString expected = ziqiao::cli::test::WindowOutput(c.source, c.direction);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected) << "the bytes differ";
    }
}

// A replaced target is a new file (MoveFileExW over the old one) with the
// old one's hidden flag; a target written in place is the same file.
TEST(WindowsFiles, ReplacingMovesANewFileOverTheTarget) {
    for (const unsigned flags : {kWrite, kReplace}) {
        SCOPED_TRACE(flags);
        TempDir dir;
        const ByteString path = dir / "out.txt";
        WriteFile(path, "old contents");
        ASSERT_TRUE(SetFileAttributesW(ziqiao::Utf16(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
        const std::optional<ziqiao::FileIdentity> before = ziqiao::IdentityOf(path);
        {
            CStdioFile file(path, flags);
            file.Write("new", 3);
            // Until closed, the old bytes stay where a replaced target is.
            EXPECT_EQ(dir.Names().size(), flags == kReplace ? 2u : 1u);
            file.Close();
        }
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(dir.Names(), std::vector<ByteString>{"out.txt"});
        const DWORD attributes = GetFileAttributesW(ziqiao::Utf16(path).c_str());
        EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
        EXPECT_EQ(ziqiao::IdentityOf(path) == before, flags != kReplace);
    }
}

// Each step of the replacing write failing: the failure reported as its
// cause, the target as it was, no temporary file left. The rename fails for
// real: another program takes the target the moment this one lets it go,
// and MoveFileExW over a file open without FILE_SHARE_DELETE is refused as
// access denied.
TEST(WindowsFiles, AFailedReplaceKeepsTheTarget) {
    const struct {
        const char* what;
        void (*fail)(ziqiao::SystemCalls&, const ByteString& target);
        CFileException::Cause cause;
    } cases[] = {
        {"write",
         [](ziqiao::SystemCalls& calls, const ByteString&) {
             calls.write = [](int, const void*, std::size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         CFileException::diskFull},
        {"flush",
         [](ziqiao::SystemCalls& calls, const ByteString&) {
             calls.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         CFileException::hardIO},
        {"close",
         [](ziqiao::SystemCalls& calls, const ByteString&) {
             calls.close = [](int fd) {
                 ::_close(fd);
                 errno = EIO;
                 return -1;
             };
         },
         CFileException::hardIO},
        {"rename",
         [](ziqiao::SystemCalls& calls, const ByteString& target) {
             calls.rename = [real = calls.rename, target](const char* from, const char* to) {
                 const Holder taken(target, GENERIC_READ, FILE_SHARE_READ);
                 return real(from, to);
             };
         },
         CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const ByteString path = dir / "out.txt";
        WriteFile(path, "old");
        ziqiao::SystemCalls calls = ziqiao::SystemCalls::Real();
        c.fail(calls, path);
        try {
            CStdioFile file(path, kReplace, calls);
            file.Write("new", 3);
            file.Close();
            ADD_FAILURE() << "the failure went unreported";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
            EXPECT_EQ(e.m_strFileName, path);
        }
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(dir.Names(), std::vector<ByteString>{"out.txt"});
    }
}

// The bytes as they are (no CR before LF, no end at ^Z), under a Chinese
// name given in UTF-8 that the system sees as the same characters.
TEST(WindowsFiles, BinaryBytesUnderAChineseName) {
    TempDir dir;
    const ByteString path = dir / "字桥 文件.txt";
    const ByteString bytes("a\nb\r\n\x1A\0\xA4\xA4\xFF", 10);
    {
        CStdioFile file(path, kReplace);
        file.Write(bytes.data(), bytes.size());
        file.Close();
    }
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"字桥 文件.txt"});
    CStdioFile file(path, kRead);
    EXPECT_EQ(file.GetLength(), 10);
    ByteString back(20, '\0');
    back.resize(file.Read(back.data(), back.size()));
    EXPECT_EQ(back, bytes);
}

// A file past 4 GiB has its whole size.
TEST(WindowsFiles, SizesPastFourGigabytes) {
    TempDir dir;
    const ByteString path = dir / "large.bin";
    WriteFile(path, "");
    {
        const HANDLE h = CreateFileW(ziqiao::Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = (std::int64_t{5} << 30) + 7;
        const bool sized = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        CloseHandle(h);
        if (!sized) GTEST_SKIP() << "no room for a 5 GiB file here";
    }
    const CStdioFile file(path, kRead);
    EXPECT_EQ(file.GetLength(), (std::int64_t{5} << 30) + 7);
}

// '\' and '/' both part names; a drive belongs to the root.
TEST(WindowsFiles, BothSeparatorsPartPathNames) {
    const struct {
        const char* path;
        const char* folder;
        const char* base;
    } cases[] = {
        {"a\\b", "a", "b"},     {"a\\b\\", "a\\b", "b"},
        {"a/b\\c", "a/b", "c"}, {"C:\\", "C:\\", ""},
        {"C:\\a", "C:\\", "a"}, {"C:a", "C:", "a"},
        {"\\a", "\\", "a"},     {"C:\\文件夹\\字桥.txt", "C:\\文件夹", "字桥.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ziqiao::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(ziqiao::BaseName(c.path), c.base) << c.path;
    }
    EXPECT_EQ(ziqiao::TitleFromExecutablePath("C:\\Program Files\\字桥\\ziqiao.exe"), "ziqiao");
    EXPECT_EQ(ziqiao::TitleFromExecutablePath("Z:\\a.b\\Converter"), "Converter");
}

// The executable's path is the module's own, whole, from the system.
TEST(WindowsFiles, ExecutablePathIsTheModulesOwn) {
    const ByteString path = ziqiao::ExecutablePath("not this");
    EXPECT_EQ(ziqiao::BaseName(path), "windows_platform_tests.exe");
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
}

// Volume serial and file index: one file whatever the path's spelling,
// held or not, by path and by descriptor; another file is another.
TEST(WindowsFiles, SameFileByVolumeSerialAndFileIndex) {
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "a");
    const std::optional<ziqiao::FileIdentity> a = ziqiao::IdentityOf(dir / "a.txt");
    ASSERT_TRUE(a.has_value());
    EXPECT_NE(a->file, 0u) << "a file index, not stat's inode";
    ByteString backslashes = dir / "a.txt";
    for (char& ch : backslashes)
        if (ch == '/') ch = '\\';
    for (const ByteString& same : {backslashes, dir / "A.TXT", dir / ".\\a.txt"})
        EXPECT_EQ(ziqiao::IdentityOf(same), a) << same;
    EXPECT_NE(ziqiao::IdentityOf(dir / "b.txt"), a);
    {
        CStdioFile held(dir / "a.txt", kRead);
        EXPECT_EQ(ziqiao::IdentityOf(dir / "a.txt"), a) << "while held without sharing";
    }
    const int fd = ::_wopen(ziqiao::Utf16(dir / "a.txt").c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ziqiao::IdentityOf(fd), a);
    ::_close(fd);
}

// A cause known only by its errno is worded by a Windows code that comes
// back to the same errno, for every errno that the codes come to.
TEST(WindowsFiles, EachErrnoOfACodeHasACodeOfItsOwn) {
    for (unsigned long code = 1; code < 16000; ++code) {
        const int err = ziqiao::ErrnoOfWin32Error(code);
        const unsigned long back = ziqiao::Win32ErrorOfErrno(err);
        ASSERT_NE(back, 0u) << "code " << code << ", errno " << err;
        EXPECT_EQ(ziqiao::ErrnoOfWin32Error(back), err) << "code " << code;
    }
    EXPECT_EQ(ziqiao::Win32ErrorOfErrno(EISDIR), 0u);
}

}  // namespace
