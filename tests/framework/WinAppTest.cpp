/*
 * Checks how failures become message boxes. An exception leaving a command handler passes through
 * ziqiao::DispatchCommand, which turns it into a box, and the RecordingMessageBox alive at that
 * moment keeps the box's text, type and caption for comparison. Boxes go to the service installed
 * last, so a recorder must be constructed before the call it observes. The expected captions come
 * from m_pszAppName of a local CWinApp, set before a box is shown. CFileException's texts are
 * checked directly, without a box.
 */
#include <gtest/gtest.h>

#include <new>

#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "platform/Exceptions.h"
#include "tests/support/RecordingMessageBox.h"

namespace {

// Gives no text of its own, so DispatchCommand has to fall back on a fixed one, chosen by its
// second argument.
class TextlessException final : public CException {
public:
    bool GetErrorMessage(ByteString& message) const override {
        message.clear();
        return false;
    }
};

// What escapes a handler is shown by the application's report, the
// handler counts as done, and the program goes on.
TEST(DispatchCommandTest, ReportsEscapingFailuresByKind) {
    CWinApp app;
    app.m_pszAppName = "ziqiao";
    const struct {
        const char* name;
        std::function<void()> handler;
        bool fromMenu;
        // Empty where no box may appear: a CUserException is swallowed silently, unlike the other
        // exceptions here.
        std::vector<std::pair<ByteString, unsigned>> shown;
    } cases[] = {
        {"file",
         [] { throw CFileException(CFileException::fileNotFound, ENOENT, "/x/a.txt"); },
         false,
         {{"没有找到 /x/a.txt。", MB_OK | MB_ICONSTOP}}},
        {"memory",
         [] { throw CMemoryException(); },
         false,
         {{"内存不足。", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL}}},
        {"bad_alloc",
         [] { throw std::bad_alloc(); },
         false,
         {{"内存不足。", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL}}},
        {"user abort", [] { throw CUserException(); }, false, {}},
        {"no text",
         [] { throw TextlessException(); },
         false,
         {{"内部应用程序出错。", MB_OK | MB_ICONSTOP}}},
        {"no text, menu",
         [] { throw TextlessException(); },
         true,
         {{"命令失败。", MB_OK | MB_ICONSTOP}}},
        {"nothing", [] {}, false, {}},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case keeps one handler's boxes out of the next comparison.
        ziqiao::RecordingMessageBox boxes;
        ziqiao::DispatchCommand(c.handler, c.fromMenu);
        std::vector<std::pair<ByteString, unsigned>> shown;
        for (const auto& box : boxes.shown) {
            shown.emplace_back(box.text, box.type);
            EXPECT_EQ(box.caption, "ziqiao");
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(AfxMessageBoxTest, AddsExclamationOnlyWhenNoIconIsNamed) {
    CWinApp app;
    app.m_pszAppName = "title";
    ziqiao::RecordingMessageBox boxes;
    AfxMessageBox("a");
    AfxMessageBox("b", MB_OK | MB_ICONSTOP);
    ASSERT_EQ(boxes.shown.size(), 2u);
    // MB_OK carries no icon bits, so the exclamation is added; the stop icon of the second call
    // must come through alone.
    EXPECT_EQ(boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.shown[1].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes.shown[0].caption, "title");
}

// A service installed for its lifetime puts back the one it replaced, so
// installations nest.
TEST(ScopedServiceTest, NestedInstallationsRestoreInTurn) {
    {
        ziqiao::RecordingMessageBox outer;
        {
            ziqiao::RecordingMessageBox inner;
            ziqiao::ShowMessageBox({"inner", "c", MB_OK});
            EXPECT_EQ(inner.shown.size(), 1u);
        }
        ziqiao::ShowMessageBox({"outer", "c", MB_OK});
        ASSERT_EQ(outer.shown.size(), 1u);
        EXPECT_EQ(outer.shown[0].text, "outer");
    }
    // The call returns the service it replaces, so null proves that the outer recorder has also
    // put back what it found.
    EXPECT_EQ(ziqiao::SetMessageBoxService(nullptr), nullptr);
}

TEST(CFileExceptionTest, EveryCauseHasItsTextWithThePath) {
    // Counts through the enum as integers, so the causes must stay consecutive, with endOfFile
    // last.
    for (int cause = CFileException::genericException; cause <= CFileException::endOfFile;
         ++cause) {
        ByteString message;
        ASSERT_TRUE(CFileException(static_cast<CFileException::Cause>(cause), 0, "P")
                        .GetErrorMessage(message));
        EXPECT_NE(message.find('P'), ByteString::npos) << cause;
        // A "%1" left in the text would mean that the path was not filled in.
        EXPECT_EQ(message.find("%1"), ByteString::npos) << cause;
    }
    ByteString message;
    CFileException(CFileException::diskFull, ENOSPC, "/dev/full").GetErrorMessage(message);
    EXPECT_EQ(message, "在存取 /dev/full 时磁盘已满。");
}

}  // namespace
