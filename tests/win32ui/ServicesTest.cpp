/*
 * Table-driven checks of two pure string helpers, one building the filter list for a file dialog
 * and one deriving the help page's path from the executable's; no window is opened.
 */
#include <gtest/gtest.h>

#include "framework/win32ui/FileDialog.h"
#include "framework/win32ui/Help.h"
#include "ui/ConverterDlg.h"

namespace {

using namespace std::string_literals;

TEST(CommonDialogFilter, BarsBecomeNulsAndTheListEndsWithTwo) {
    const struct {
        const char* text;
        // A std::wstring built with the s suffix keeps its embedded NULs, so the comparison covers
        // the whole list and not just the text before the first NUL.
        std::wstring filter;
    } cases[] = {
        {ziqiao::kFileFilter, L"文本文件(*.txt)\0*.txt\0所有文件(*.*)\0*.*\0\0"s},
        // Without its closing bars the list ends where the text does.
        {"Text|*.txt", L"Text\0*.txt\0\0"s},
        {"Several|*.txt;*.ini||", L"Several\0*.txt;*.ini\0\0"s},
        {"", std::wstring()},
    };
    for (const auto& c : cases) EXPECT_EQ(ziqiao::CommonDialogFilter(c.text), c.filter) << c.text;
}

// Only a dot inside the last path component starts an extension, and not one that begins the name:
// .hidden becomes .hidden.html.
TEST(HelpPagePath, TheExecutablesNameWithTheHtmlExtension) {
    const struct {
        const char* exe;
        const char* page;
    } cases[] = {
        {"C:\\Program Files\\ziqiao\\ziqiao.exe", "C:\\Program Files\\ziqiao\\ziqiao.html"},
        {"C:/tools/字桥/ziqiao.EXE", "C:/tools/字桥/ziqiao.html"},
        {"C:\\a.b\\ziqiao", "C:\\a.b\\ziqiao.html"},  // a dot in a folder's name stays
        {"C:\\bin\\.hidden", "C:\\bin\\.hidden.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(ziqiao::HelpPagePath(c.exe), c.page) << c.exe;
}

}  // namespace
