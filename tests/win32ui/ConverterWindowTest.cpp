#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <shlobj.h>

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "framework/win32ui/Help.h"
#include "framework/win32ui/Shell.h"
#include "platform/win32/LongPath.h"
#include "tests/support/FileHelpers.h"
#include "tests/win32ui/DialogDriver.h"
#include "text/ConverterCore.h"
#include "ui/ConverterDlg.h"
#include "ui/Resource.h"

// The real start-up, once, with no main window: the tables from the
// resources, the title from the executable's name.
CConverterApp theApp;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(argv[0]), ziqiao::ExecutableModule());
    ziqiao::SystemMessageBox messageBoxes;
    return RUN_ALL_TESTS();
}

namespace {

using ziqiao::Utf16;

// What Wine and Windows give the text of a message box.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kMessageBoxIconId = 0x0440;

struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
    HICON icon = nullptr;
};

class ConverterWindowTest : public ::testing::Test {
protected:
    HWND Item(int id) const { return dlg.GetDlgItem(id); }
    int FocusId() const { return GetDlgCtrlID(GetFocus()); }
    bool Checked(int id) const { return IsDlgButtonChecked(dlg.GetSafeHwnd(), id) == BST_CHECKED; }

    // Waits until the window is up, with the focus where the dialog manager puts it.
    void WhenUp() {
        driver.Then([this] { return dlg.GetSafeHwnd() != nullptr && GetFocus() != nullptr; });
    }
    void Do(std::function<void()> action) {
        driver.Then([action = std::move(action)] {
            action();
            return true;
        });
    }
    void Check(std::function<void()> check) { Do(std::move(check)); }
    // Waits for a message box over the window, records it and presses its
    // OK, or the button `answer`.
    void AnswerMessageBox(MessageBoxSeen& seen, int answer = IDOK) {
        driver.Then([this, &seen, answer] {
            const HWND box = DialogDriver::ActiveOther(dlg.GetSafeHwnd());
            if (box == nullptr || GetDlgItem(box, kMessageBoxTextId) == nullptr) return false;
            seen.caption = DialogDriver::Text(box);
            seen.text = DialogDriver::Text(GetDlgItem(box, kMessageBoxTextId));
            seen.icon = reinterpret_cast<HICON>(
                SendDlgItemMessageW(box, kMessageBoxIconId, STM_GETICON, 0, 0));
            PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
            return true;
        });
        if (answer == IDOK || answer == IDNO)
            driver.Then([this] { return GetActiveWindow() == dlg.GetSafeHwnd(); });
    }
    void Close() {
        Do([] { DialogDriver::Key(VK_ESCAPE); });
    }
    int Run() {
        int result = 0;
        driver.Run([&] { result = dlg.DoModal(); });
        return result;
    }
    // 转换 with these files chosen: the message box it shows.
    MessageBoxSeen ConvertChosen(const ByteString& source, const ByteString& target) {
        dlg.m_strSourcePath = dlg.m_strSourceShown = source;
        dlg.m_strTargetPath = dlg.m_strTargetShown = target;
        MessageBoxSeen seen;
        WhenUp();
        Do([this] { DialogDriver::Click(Item(IDOK)); });
        AnswerMessageBox(seen);
        Close();
        EXPECT_EQ(Run(), IDCANCEL);
        return seen;
    }

    CConverterDlg dlg;
    DialogDriver driver;
};

TEST_F(ConverterWindowTest, TabVisitsTheTabStopsInTemplateOrderBothWays) {
    WhenUp();
    Check([this] { EXPECT_EQ(FocusId(), IDOK); });  // 转换, the first tab stop
    // The edits have no tab stop. Of the radio buttons, the system's button
    // control makes the checked one a tab stop (BM_SETCHECK), so Tab stops
    // at 简体字 between 退出 and "...".
    for (const int next : {IDC_VIEW_RESULT, IDCANCEL, IDC_TO_SIMPLIFIED, IDC_BROWSE_SOURCE, IDOK}) {
        Do([] { DialogDriver::Key(VK_TAB); });
        Check([this, next] { EXPECT_EQ(FocusId(), next); });
    }
    for (const int next : {IDC_BROWSE_SOURCE, IDC_TO_SIMPLIFIED, IDCANCEL}) {
        Do([] {
            DialogDriver::Shift(true);
            DialogDriver::Key(VK_TAB);
        });
        Check([this, next] {
            DialogDriver::Shift(false);
            EXPECT_EQ(FocusId(), next);
        });
    }
    // The tab stop follows the check.
    Do([this] { DialogDriver::Click(Item(IDC_TO_TRADITIONAL)); });
    Do([this] { SetFocus(Item(IDCANCEL)); });
    for (const int next : {IDC_TO_TRADITIONAL, IDC_BROWSE_SOURCE}) {
        Do([] { DialogDriver::Key(VK_TAB); });
        Check([this, next] { EXPECT_EQ(FocusId(), next); });
    }
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(ConverterWindowTest, RadioButtonsSetTheDirectionByClickAndByArrowKey) {
    WhenUp();
    Check([this] {
        EXPECT_TRUE(Checked(IDC_TO_SIMPLIFIED));  // the member's first value
        EXPECT_FALSE(Checked(IDC_TO_TRADITIONAL));
    });
    Do([this] { DialogDriver::Click(Item(IDC_TO_TRADITIONAL)); });
    Check([this] {
        EXPECT_TRUE(Checked(IDC_TO_TRADITIONAL));
        EXPECT_FALSE(Checked(IDC_TO_SIMPLIFIED));
        EXPECT_EQ(dlg.m_nDirection, ToTraditional);
        EXPECT_EQ(FocusId(), IDC_TO_TRADITIONAL);
    });
    // Down moves within the group, and an automatic radio button that takes
    // the focus so becomes the checked one.
    Do([] { DialogDriver::Key(VK_DOWN); });
    Check([this] {
        EXPECT_EQ(FocusId(), IDC_TO_SIMPLIFIED);
        EXPECT_TRUE(Checked(IDC_TO_SIMPLIFIED));
        EXPECT_FALSE(Checked(IDC_TO_TRADITIONAL));
        EXPECT_EQ(dlg.m_nDirection, ToSimplified);
    });
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
}

struct CloseCase {
    const char* name;
    void (*close)(CConverterDlg& dlg);
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ConverterWindowCloseTest : public ConverterWindowTest,
                                 public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ConverterWindowCloseTest, EndsTheWindowWithCancel) {
    WhenUp();
    Do([this] { GetParam().close(dlg); });
    EXPECT_EQ(Run(), IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConverterWindowCloseTest,
    ::testing::Values(
        CloseCase{"Esc", [](CConverterDlg&) { DialogDriver::Key(VK_ESCAPE); }},
        CloseCase{"Quit", [](CConverterDlg& d) { DialogDriver::Click(d.GetDlgItem(IDCANCEL)); }},
        CloseCase{
            "CloseBox",
            [](CConverterDlg& d) { PostMessageW(d.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return param.param.name; });

struct MessageCase {
    const char* name;
    void (*act)(CConverterDlg& dlg);
    const char* text;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ConverterWindowMessageTest : public ConverterWindowTest,
                                   public ::testing::WithParamInterface<MessageCase> {};

// The system's own message box, read back: the application's title as the
// caption, the text as it stands, the exclamation icon.
TEST_P(ConverterWindowMessageTest, ShowsTheSystemMessageBox) {
    ziqiao::HtmlHelp help;  // with no page beside the test program
    MessageBoxSeen seen;
    WhenUp();
    Do([this] { GetParam().act(dlg); });
    AnswerMessageBox(seen);
    // A second box for the same act would take the Esc below.
    driver.Then(DialogDriver::Settle(300));
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(seen.caption, L"win32ui_tests");
    EXPECT_EQ(seen.text, Utf16(GetParam().text));
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, MAKEINTRESOURCEW(32515)));  // IDI_EXCLAMATION
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ConverterWindowMessageTest,
    ::testing::Values(
        MessageCase{"ConvertWithNoFiles",
                    [](CConverterDlg& d) { DialogDriver::Click(d.GetDlgItem(IDOK)); },
                    ziqiao::kChooseFilesText},
        MessageCase{"EnterWithNoFiles", [](CConverterDlg&) { DialogDriver::Key(VK_RETURN); },
                    ziqiao::kChooseFilesText},
        MessageCase{"ViewWithNoTarget",
                    [](CConverterDlg& d) { DialogDriver::Click(d.GetDlgItem(IDC_VIEW_RESULT)); },
                    ziqiao::kNoTargetText},
        MessageCase{"HelpKeyWithNoPage",
                    [](CConverterDlg&) { EXPECT_TRUE(DialogDriver::Press(VK_F1)); },
                    ziqiao::kHelpFailedText}),
    [](const ::testing::TestParamInfo<MessageCase>& param) { return param.param.name; });

TEST_F(ConverterWindowTest, SystemMenuOpensTheAboutBox) {
    HWND about = nullptr;
    WhenUp();
    Check([this] {
        const HMENU menu = GetSystemMenu(dlg.GetSafeHwnd(), FALSE);
        ASSERT_NE(menu, nullptr);
        const int count = GetMenuItemCount(menu);
        ASSERT_GE(count, 2);
        EXPECT_EQ(GetMenuItemID(menu, count - 1), IDM_ABOUT);
        wchar_t text[64] = {};
        GetMenuStringW(menu, IDM_ABOUT, text, 64, MF_BYCOMMAND);
        EXPECT_STREQ(text, L"关于 字桥(&A)...");
        MENUITEMINFOW before{};
        before.cbSize = sizeof(before);
        before.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &before);
        EXPECT_NE(before.fType & MFT_SEPARATOR, 0u);
        // The program's icon, in the title bar and the task switcher.
        EXPECT_NE(SendMessageW(dlg.GetSafeHwnd(), WM_GETICON, ICON_BIG, 0), 0);
    });
    Do([this] { PostMessageW(dlg.GetSafeHwnd(), WM_SYSCOMMAND, IDM_ABOUT, 0); });
    driver.Then([this, &about] {
        about = DialogDriver::ActiveOther(dlg.GetSafeHwnd(), L"关于 字桥");
        return about != nullptr && GetFocus() != nullptr;
    });
    Check([&about, this] {
        EXPECT_EQ(GetWindow(about, GW_OWNER), dlg.GetSafeHwnd());
        // 确定, the default button, has the focus.
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
        EXPECT_EQ(DialogDriver::Text(GetFocus()), L"确定");
        int icons = 0;
        for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (SendMessageW(child, STM_GETICON, 0, 0) != 0) ++icons;
        }
        EXPECT_EQ(icons, 1);
    });
    Do([] { DialogDriver::Key(VK_RETURN); });
    driver.Then([this] { return GetActiveWindow() == dlg.GetSafeHwnd(); });
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
}

// The shell's "open", recorded instead of run.
class RecordingShell final : public ziqiao::ShellService {
public:
    RecordingShell() : m_previous(ziqiao::SetShellService(this)) {}
    ~RecordingShell() override { ziqiao::SetShellService(m_previous); }
    bool Open(const ByteString& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<ByteString> opened;

private:
    ziqiao::ShellService* m_previous;
};

// F1 pressed on the keyboard reaches the help command through the dialog's
// loop once, and the page beside the program is what the shell is asked to
// open.
TEST_F(ConverterWindowTest, HelpKeyOpensThePageBesideTheProgramOnce) {
    const ByteString page = ziqiao::HelpPagePath(theApp.m_pszExeName);
    WriteFile(page, "<html></html>");
    ziqiao::HtmlHelp help;
    RecordingShell shell;
    WhenUp();
    Do([] { EXPECT_TRUE(DialogDriver::Press(VK_F1)); });
    driver.Then([&shell] { return !shell.opened.empty(); });
    driver.Then(DialogDriver::Settle(300));
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
    DeleteFileW(Utf16(page).c_str());
    EXPECT_EQ(shell.opened, std::vector<ByteString>{page});
}

// The common file dialogs' file name field (Explorer style, then the old one).
HWND FileNameField(HWND fileDialog) {
    for (const int id : {0x047C, 0x0480}) {  // cmb13, edt1
        if (const HWND field = GetDlgItem(fileDialog, id)) return field;
    }
    return nullptr;
}

ByteString WindowsPath(ByteString path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct EndToEndCase {
    const char* name;
    const char* source;
    int directionButton;
    const char* expected;  // what the Linux window writes, a fixture of tests/data
};

void PrintTo(const EndToEndCase& c, std::ostream* os) { *os << c.name; }

class ConverterWindowEndToEndTest : public ConverterWindowTest,
                                    public ::testing::WithParamInterface<EndToEndCase> {
protected:
    // Chooses `path` in the file dialog that `browse` opens.
    void Choose(int browse, const ByteString& path) {
        Do([this, browse] { DialogDriver::Click(Item(browse)); });
        driver.Then([this, path] {
            const HWND fileDialog = DialogDriver::ActiveOther(dlg.GetSafeHwnd());
            const HWND field = fileDialog != nullptr ? FileNameField(fileDialog) : nullptr;
            if (field == nullptr) return false;
            SetWindowTextW(field, Utf16(path).c_str());
            PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
            return true;
        });
        driver.Then([this] { return GetActiveWindow() == dlg.GetSafeHwnd(); });
    }
};

// Through the real file dialogs and the run: the bytes the Linux window
// writes for the same input.
TEST_P(ConverterWindowEndToEndTest, WritesWhatTheLinuxWindowWrites) {
    TempDir dir;
    const ByteString source = WindowsPath(dir / "源文件.txt");
    const ByteString target = WindowsPath(dir / "结果.txt");
    WriteFile(source, ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR "/") + GetParam().source));
    MessageBoxSeen seen;
    WhenUp();
    Choose(IDC_BROWSE_SOURCE, source);
    Choose(IDC_BROWSE_TARGET, target);
    Check([this, &source, &target] {
        EXPECT_EQ(DialogDriver::Text(Item(IDC_SOURCE_PATH)), Utf16(source));
        EXPECT_EQ(DialogDriver::Text(Item(IDC_TARGET_PATH)), Utf16(target));
    });
    Do([this] { DialogDriver::Click(Item(GetParam().directionButton)); });
    Do([this] { DialogDriver::Click(Item(IDOK)); });
    AnswerMessageBox(seen);
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(seen.text, Utf16(ziqiao::kConvertedText));
    const ByteString expected =
        ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR "/") + GetParam().expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFile(target) == expected) << "the target differs from " << GetParam().expected;
}

INSTANTIATE_TEST_SUITE_P(
    Directions, ConverterWindowEndToEndTest,
    ::testing::Values(EndToEndCase{"ToSimplified", "taohuayuan-big5.txt", IDC_TO_SIMPLIFIED,
                                   "taohuayuan-big5.window-gb2312.txt"},
                      EndToEndCase{"ToTraditional", "taohuayuan-gb2312.txt", IDC_TO_TRADITIONAL,
                                   "taohuayuan-gb2312.window-big5.txt"}),
    [](const ::testing::TestParamInfo<EndToEndCase>& param) { return param.param.name; });

// A run that fails: the file's cause in the system's message box, with the
// stop icon, over the window that stays open; no target is made.
struct RunFailureCase {
    const char* name;
    bool makeSource;
    bool holdSource;   // open elsewhere without sharing
    const char* text;  // %1 stands for the source's name
};

void PrintTo(const RunFailureCase& c, std::ostream* os) { *os << c.name; }

class ConverterWindowRunFailureTest : public ConverterWindowTest,
                                      public ::testing::WithParamInterface<RunFailureCase> {};

TEST_P(ConverterWindowRunFailureTest, ShowsTheCauseWithTheStopIcon) {
    TempDir dir;
    const ByteString source = WindowsPath(dir / "源文件.txt");
    const ByteString target = WindowsPath(dir / "结果.txt");
    if (GetParam().makeSource) WriteFile(source, "text");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (GetParam().holdSource) {
        held =
            CreateFileW(Utf16(source).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    const MessageBoxSeen seen = ConvertChosen(source, target);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    std::string expected = GetParam().text;
    expected.replace(expected.find("%1"), 2, source);
    EXPECT_EQ(seen.caption, L"win32ui_tests");
    EXPECT_EQ(seen.text, Utf16(expected));
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, MAKEINTRESOURCEW(32513)));  // IDI_HAND
    EXPECT_EQ(GetFileAttributesW(Utf16(target).c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ConverterWindowRunFailureTest,
    ::testing::Values(RunFailureCase{"MissingSource", false, false, "没有找到 %1。"},
                      RunFailureCase{"SourceHeldElsewhere", true, true,
                                     "在存取 %1 时发生共享违例。"}),
    [](const ::testing::TestParamInfo<RunFailureCase>& param) { return param.param.name; });

// The run as a user meets it: the question before a source the checks
// doubt, what was lost after it, a long run that can be stopped.
class ConverterWindowRunTest : public ConverterWindowTest {
protected:
    void Choose(const ByteString& sourceBytes) {
        WriteFile(source, sourceBytes);
        WriteFile(target, "old");
        dlg.m_strSourcePath = dlg.m_strSourceShown = source;
        dlg.m_strTargetPath = dlg.m_strTargetShown = target;
        WhenUp();
    }
    TempDir dir;
    const ByteString source = WindowsPath(dir / "源文件.txt");
    const ByteString target = WindowsPath(dir / "结果.txt");
};

TEST_F(ConverterWindowRunTest, NoToTheQuestionLeavesTheTargetAlone) {
    Choose("\xe4\xb8\xad\xe6\x96\x87\xe9\x96\x80\r\n");  // UTF-8, given as BIG5
    ziqiao::InputFindings utf8;
    utf8.suspicion = ziqiao::Suspicion::Utf8;
    MessageBoxSeen question;
    Do([this] { DialogDriver::Click(Item(IDOK)); });
    AnswerMessageBox(question, IDNO);
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(question.text, Utf16(ziqiao::InputQuestionText(utf8, ToSimplified)));
    EXPECT_EQ(question.icon, LoadIconW(nullptr, MAKEINTRESOURCEW(32514)));  // IDI_QUESTION
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(dir.Names().size(), 2u);
}

TEST_F(ConverterWindowRunTest, WhatWasLostIsCountedAndListedInAReadOnlyWindow) {
    // BIG5 暱 and 妳 have no GB2312 form; 中 has.
    Choose("\xa4\xa4\xbc\xca\r\nab \xa9\x70\n");
    MessageBoxSeen converted;
    std::wstring listed;
    bool readOnly = false;
    Do([this] { DialogDriver::Click(Item(IDOK)); });
    AnswerMessageBox(converted, IDYES);
    driver.Then([&] {
        const HWND list = DialogDriver::ActiveOther(dlg.GetSafeHwnd(), L"没有对应字的字符");
        if (list == nullptr) return false;
        const HWND edit = GetDlgItem(list, 100);
        listed = DialogDriver::Text(edit);
        readOnly = (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0;
        PostMessageW(list, WM_COMMAND, IDOK, 0);
        return true;
    });
    driver.Then([this] { return GetActiveWindow() == dlg.GetSafeHwnd(); });
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(converted.text, Utf16(ByteString(ziqiao::kConvertedText) +
                                    "\n\n 有 2 个字符在目标字符集里没有对应的字,已换成全角空格。\n"
                                    " 要看这些字符的清单吗? "));
    EXPECT_EQ(listed, L"第 1 行第 3 列: 暱 0xBCCA\r\n第 2 行第 4 列: 妳 0xA970\r\n");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(ReadFile(target), "\xd6\xd0\xa1\xa1\r\nab \xa1\xa1\r\n\r\n");
}

TEST_F(ConverterWindowRunTest, ALongRunShowsItsProgressAndACancelLeavesTheTargetAsItWas) {
    ByteString text;
    while (text.size() < 12 * 1024 * 1024) text += "A\xaa\xf9\xa4\xa4 line of BIG5 text\r\n";
    Choose(text);
    // Held in its middle until the user has stopped it.
    std::atomic<bool> held{false};
    dlg.m_onRunStep = [&held](const ziqiao::RunProgress& progress) {
        if (progress.Fraction() < 0.5 || held.exchange(true)) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!progress.StopAsked() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::wstring shown;
    Do([this] { DialogDriver::Click(Item(IDOK)); });
    driver.Then([&] {
        const HWND box = DialogDriver::ActiveOther(dlg.GetSafeHwnd(), L"字桥");
        if (box == nullptr || !dlg.Running()) return false;
        shown = DialogDriver::Text(GetDlgItem(box, 100));
        // No second run while this one goes on.
        dlg.SendCommand(IDOK);
        DialogDriver::Click(GetDlgItem(box, IDCANCEL));
        return true;
    });
    driver.Then([this] { return !dlg.Running(); });
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_TRUE(held);
    EXPECT_EQ(shown.rfind(L"正在转换... ", 0), 0u) << ziqiao::Utf8(shown);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(dir.Names().size(), 2u);
}

// A drop as the shell delivers one: the names in a DROPFILES block.
HDROP DropOf(const std::vector<ByteString>& paths) {
    std::wstring names;
    for (const ByteString& path : paths) names += Utf16(path) + L'\0';
    names += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

TEST_F(ConverterWindowRunTest, AFileDroppedOnTheWindowBecomesTheSource) {
    const ByteString other = WindowsPath(dir / "另一个.txt");
    WriteFile(other, "a");
    WhenUp();
    Do([&] {
        // The shell sends drops only to a window that says it takes them.
        EXPECT_NE(GetWindowLongW(dlg.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
        PostMessageW(dlg.GetSafeHwnd(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(DropOf({other, source})), 0);
    });
    driver.Then([&] { return !DialogDriver::Text(Item(IDC_SOURCE_PATH)).empty(); });
    Check([&] {
        EXPECT_EQ(DialogDriver::Text(Item(IDC_SOURCE_PATH)), Utf16(other));
        EXPECT_EQ(dlg.m_strSourcePath, other);
        EXPECT_TRUE(DialogDriver::Text(Item(IDC_TARGET_PATH)).empty());
    });
    Close();
    EXPECT_EQ(Run(), IDCANCEL);
}

// A read-only target is refused as the command line refuses it: the
// access-denied message names it, and it keeps its text and its flag.
TEST_F(ConverterWindowTest, RefusesAReadOnlyTarget) {
    TempDir dir;
    const ByteString source = WindowsPath(dir / "源文件.txt");
    const ByteString target = WindowsPath(dir / "只读.txt");
    WriteFile(source, ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR "/taohuayuan-big5.txt")));
    WriteFile(target, "old text");
    ASSERT_TRUE(SetFileAttributesW(Utf16(target).c_str(), FILE_ATTRIBUTE_READONLY));
    const MessageBoxSeen seen = ConvertChosen(source, target);

    EXPECT_EQ(seen.text, Utf16("对 " + target + " 的存取被拒绝。"));
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, MAKEINTRESOURCEW(32513)));  // IDI_HAND
    EXPECT_NE(GetFileAttributesW(Utf16(target).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadFile(target), "old text");
    SetFileAttributesW(Utf16(target).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A source and a target more than 300 characters long, in folders whose
// names alone pass MAX_PATH: the run reads, replaces and writes them.
TEST_F(ConverterWindowTest, ConvertsBetweenPathsBeyondMaxPath) {
    TempDir dir;
    std::filesystem::path folder = FsPath(dir.path());
    for (int i = 0; i < 3; ++i) folder /= FsPath("源文件夹" + std::string(90, 'd'));
    std::filesystem::create_directories(folder);
    const ByteString source = WindowsPath(Utf8Name(folder / FsPath("源文件.txt")));
    const ByteString target = WindowsPath(Utf8Name(folder / FsPath("结果.txt")));
    ASSERT_GT(Utf16(target).size(), 300u);
    WriteFile(source, ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR "/taohuayuan-big5.txt")));
    const MessageBoxSeen seen = ConvertChosen(source, target);

    EXPECT_EQ(seen.text, Utf16(ziqiao::kConvertedText));
    EXPECT_TRUE(ReadFile(target) ==
                ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR "/taohuayuan-big5.window-gb2312.txt")));
    // The C++ library's folder listing stops at MAX_PATH: the system's own.
    std::vector<ByteString> names;
    WIN32_FIND_DATAW found;
    const HANDLE find =
        FindFirstFileExW(ziqiao::Win32Path(Utf8Name(folder / "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(ziqiao::Utf8(name));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<ByteString>{"源文件.txt", "结果.txt"}));
}

}  // namespace
