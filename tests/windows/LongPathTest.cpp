// The "\\?\" forms that every file call of the programs is given for a
// path beyond MAX_PATH, and the paths short enough to go as they are.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

namespace {

using ziqiao::LongPathForm;
using ziqiao::Utf16;
using ziqiao::Win32Path;

struct FormCase {
    const wchar_t* full;
    const wchar_t* form;
};

TEST(LongPathForm, NormalisesFullPathsAndLeavesTheRestAlone) {
    const FormCase cases[] = {
        {LR"(C:\a\b.txt)", LR"(\\?\C:\a\b.txt)"},
        {LR"(c:/a/./b/../c.txt)", LR"(\\?\c:\a\c.txt)"},
        {LR"(C:\a\\\b\)", LR"(\\?\C:\a\b)"},
        {LR"(C:\..\..\a)", LR"(\\?\C:\a)"},
        {LR"(C:\)", LR"(\\?\C:\)"},
        {LR"(C:\a\..)", LR"(\\?\C:\)"},
        {LR"(C:\桃花\源.txt)", LR"(\\?\C:\桃花\源.txt)"},
        {LR"(C:\a\.hidden\..x)", LR"(\\?\C:\a\.hidden\..x)"},
        // A share is the root of a UNC path: ".." stays below it.
        {LR"(\\server\share\a\..\b)", LR"(\\?\UNC\server\share\b)"},
        {LR"(//server/share/x)", LR"(\\?\UNC\server\share\x)"},
        {LR"(\\server\share\..\..\x)", LR"(\\?\UNC\server\share\x)"},
        {LR"(\\server\share)", LR"(\\?\UNC\server\share)"},
        // Not full paths, or prefixed already: as they were.
        {LR"(\\server)", LR"(\\server)"},
        {LR"(\\?\C:\a\..\b)", LR"(\\?\C:\a\..\b)"},
        {LR"(\\?\UNC\server\share\x)", LR"(\\?\UNC\server\share\x)"},
        {LR"(\\.\pipe\name)", LR"(\\.\pipe\name)"},
        {LR"(a\b.txt)", LR"(a\b.txt)"},
        {LR"(\a\b.txt)", LR"(\a\b.txt)"},
        {LR"(C:a.txt)", LR"(C:a.txt)"},
        {L"", L""},
    };
    for (const FormCase& c : cases) EXPECT_EQ(LongPathForm(c.full), c.form) << ziqiao::Utf8(c.full);
}

// A folder name of `n` characters, Chinese ones among them.
std::string Name(std::size_t n) { return "文件夹" + std::string(n - 3, 'd'); }

TEST(Win32Path, GoesAsItIsWhileShortAndInTheLongFormBeyond) {
    const std::string shortPath = "C:\\a\\b.txt";
    EXPECT_EQ(Win32Path(shortPath), Utf16(shortPath));
    EXPECT_EQ(Win32Path("C:/a/./b.txt"), L"C:/a/./b.txt");

    // 300 characters, '/' and '\' mixed, ".." inside.
    const std::string deep =
        "C:\\" + Name(100) + "/" + Name(100) + "\\x\\..\\" + Name(80) + "/b.txt";
    const std::wstring form = Win32Path(deep);
    EXPECT_EQ(form, L"\\\\?\\C:\\" + Utf16(Name(100)) + L"\\" + Utf16(Name(100)) + L"\\" +
                        Utf16(Name(80)) + L"\\b.txt");
    EXPECT_GT(form.size(), std::size_t{MAX_PATH});

    const std::string share = "\\\\server\\share\\" + Name(150) + "\\" + Name(150) + "\\c.txt";
    EXPECT_EQ(Win32Path(share), L"\\\\?\\UNC\\server\\share\\" + Utf16(Name(150)) + L"\\" +
                                    Utf16(Name(150)) + L"\\c.txt");

    const std::string prefixed = "\\\\?\\C:\\" + Name(300);
    EXPECT_EQ(Win32Path(prefixed), Utf16(prefixed));
}

// The boundary lies where a folder could still take a file of 8.3 below it.
TEST(Win32Path, TheLongFormStartsWhereAFolderCouldNoLongerBeMade) {
    const std::string head = "C:\\";
    const std::string justShort = head + std::string(MAX_PATH - 13 - head.size(), 'a');
    const std::string justLong = justShort + "a";
    EXPECT_EQ(Win32Path(justShort), Utf16(justShort));
    EXPECT_EQ(Win32Path(justLong), L"\\\\?\\" + Utf16(justLong));
}

// A relative name is made full from the current folder first.
TEST(Win32Path, MakesARelativePathFullBeforeItsLongForm) {
    wchar_t current[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, current);
    ASSERT_GT(n, 0u);
    std::wstring folder(current, n);
    if (folder.back() != L'\\') folder += L'\\';
    const std::string relative = Name(120) + "\\.\\" + Name(150) + "/f.txt";
    EXPECT_EQ(Win32Path(relative),
              LongPathForm(folder + Utf16(Name(120)) + L"\\" + Utf16(Name(150)) + L"\\f.txt"));
    EXPECT_EQ(Win32Path("f.txt"), L"f.txt");
}

}  // namespace
