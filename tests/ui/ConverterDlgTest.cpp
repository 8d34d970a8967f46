// The main window driven as a user drives it: keys and clicks in its real
// modal loop, with the file dialogs scripted, the shell and the message
// boxes recorded, and the About box answered as it opens.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include "framework/ScopedService.h"
#include "framework/qt/Help.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/TestApp.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/ConverterDlg.h"
#include "ui/Resource.h"

namespace {

// The event goes to the native window handle, not to a chosen control, so Qt routes it to the
// widget with the focus, as it does real input. A test that needs a certain receiver must set the
// focus first. The handle exists only once the window has been created, so call this from inside
// the modal loop.
void Key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

class ConverterWindow : public ::testing::Test {
protected:
    QPushButton* Button(const char* name) { return Control<QPushButton>(dlg, name); }
    QRadioButton* Radio(const char* name) { return Control<QRadioButton>(dlg, name); }
    QLineEdit* Edit(const char* name) { return Control<QLineEdit>(dlg, name); }
    QWidget* Focus() { return QApplication::focusWidget(); }
    std::vector<ByteString> Texts() const { return TextsOf(env.boxes); }

    // Members are built in this order and destroyed in reverse, so dlg comes after the application
    // and the services around it and goes before them. Keep dlg last.
    TestApp env;
    ScriptedFileDialog files;
    RecordingShell shell;
    CConverterDlg dlg;
};

TEST_F(ConverterWindow, OpensCentredWithSimplifiedSelectedEmptyEditsAndTheFocusOnConvert) {
    RunModal(dlg, [&] {
        EXPECT_TRUE(Radio("IDC_TO_SIMPLIFIED")->isChecked());
        EXPECT_FALSE(Radio("IDC_TO_TRADITIONAL")->isChecked());
        EXPECT_TRUE(Edit("IDC_SOURCE_PATH")->text().isEmpty());
        EXPECT_TRUE(Edit("IDC_TARGET_PATH")->text().isEmpty());
        EXPECT_EQ(Focus(), Button("IDOK"));
        EXPECT_TRUE(Button("IDOK")->isDefault());
        const QRect work = dlg.screen()->availableGeometry();
        // One pixel of slack is needed because QRect::center() works in whole pixels. In an area
        // 1000 wide the centre is at 499; a window 401 wide has its centre at 499 or 500,
        // depending on whether it starts at 299 or 300.
        EXPECT_LE(std::abs(dlg.frameGeometry().center().x() - work.center().x()), 1);
        EXPECT_LE(std::abs(dlg.frameGeometry().center().y() - work.center().y()), 1);
    });
    EXPECT_EQ(dlg.m_nDirection, ToSimplified);
    EXPECT_TRUE(env.boxes.shown.empty());
}

TEST_F(ConverterWindow, AssistiveTechnologyReadsRolesNamesAndTheRadioButtonsGroup) {
    RunModal(dlg, [&] {
        struct Case {
            const char* control;
            QAccessible::Role role;
            const char* name;
            // Differs from name for the two browse buttons: they show only "..." and must still be
            // announced by their purpose. The edits show nothing and are announced by their label.
            const char* shown;  // the text on the screen, unchanged
        };
        const Case cases[] = {
            {"IDOK", QAccessible::Button, "转换", "转换"},
            {"IDC_TO_TRADITIONAL", QAccessible::RadioButton, "繁体字", "繁体字"},
            {"IDC_TO_SIMPLIFIED", QAccessible::RadioButton, "简体字", "简体字"},
            {"IDC_BROWSE_SOURCE", QAccessible::Button, "选择源文件", "..."},
            {"IDC_BROWSE_TARGET", QAccessible::Button, "选择目标文件", "..."},
            {"IDC_SOURCE_PATH", QAccessible::EditableText, "源文件", ""},
            {"IDC_TARGET_PATH", QAccessible::EditableText, "目标文件", ""},
            {"directionFrame", QAccessible::Grouping, "转换结果", "转换结果"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control);
            QWidget* widget = Control<QWidget>(dlg, c.control);
            // An ASSERT inside the lambda leaves only the lambda. The modal run then ends as
            // usual, and code after RunModal in a test would still be executed.
            ASSERT_NE(widget, nullptr);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), c.role);
            EXPECT_EQ(a->text(QAccessible::Name), Q(c.name));
            // Stays a null string unless one of the three casts below matches, and a null QString
            // equals an empty one. A row for another class of control therefore needs a cast of
            // its own, or an expected "" would match without anything having been read.
            QString shown;
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
            if (auto* frame = qobject_cast<QGroupBox*>(widget)) shown = frame->title();
            EXPECT_EQ(shown, Q(c.shown));
        }
        for (const char* radio : {"IDC_TO_TRADITIONAL", "IDC_TO_SIMPLIFIED"}) {
            SCOPED_TRACE(radio);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Radio(radio));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(a->parent(), nullptr);
            EXPECT_EQ(a->parent()->role(), QAccessible::Grouping);
            EXPECT_EQ(a->parent()->text(QAccessible::Name), Q("转换结果"));
            // Each relation is a pair of the related interface and the kind of relation. The frame
            // must be the single label of the radio button, besides being its parent in the
            // accessibility tree.
            const auto labels = a->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels[0].first->text(QAccessible::Name), Q("转换结果"));
            // The string_view makes this a comparison of characters; two plain char pointers would
            // be compared by address.
            EXPECT_EQ(a->state().checked, radio == std::string_view("IDC_TO_SIMPLIFIED"));
        }
        // Still one selected at a time, by the group: clicking moves it.
        QTest::mouseClick(Radio("IDC_TO_TRADITIONAL"), Qt::LeftButton);
        EXPECT_TRUE(Radio("IDC_TO_TRADITIONAL")->isChecked());
        EXPECT_FALSE(Radio("IDC_TO_SIMPLIFIED")->isChecked());
    });
}

TEST_F(ConverterWindow, BigAndSmallIconsAreIconOneHundredTwentyEight) {
    // An empty body is enough: the icons are read from dlg after the loop has ended.
    RunModal(dlg, [] {});
    const QString dir = Q(ZIQIAO_SOURCE_DIR "/share/icons/hicolor/");
    for (const int size : {16, 32}) {
        SCOPED_TRACE(size);
        const QImage drawn(dir + Q("%1x%1/apps/io.github.ziqiao.Ziqiao.png").arg(size));
        ASSERT_FALSE(drawn.isNull());
        // QImage equality also depends on the pixel format, and a decoded PNG need not have the
        // format of an icon's pixmap. Both sides are converted to the same one so that only the
        // pixels decide.
        const auto format = QImage::Format_ARGB32;
        EXPECT_EQ(dlg.windowIcon().pixmap(size).toImage().convertToFormat(format),
                  drawn.convertToFormat(format));
        // GetIcon(false) is held against the 16 pixel drawing and GetIcon(true) against the 32
        // pixel one.
        const QIcon& own = size == 16 ? dlg.GetIcon(false) : dlg.GetIcon(true);
        EXPECT_EQ(own.pixmap(size).toImage().convertToFormat(format),
                  drawn.convertToFormat(format));
    }
    // The panel, the switcher and a HiDPI screen take larger sizes: each one
    // drawn, none scaled from another.
    for (const int size : {48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage drawn(dir + Q("%1x%1/apps/io.github.ziqiao.Ziqiao.png").arg(size));
        ASSERT_FALSE(drawn.isNull());
        // QIcon::pixmap() shrinks a larger picture when the wanted size is absent, so the list of
        // sizes is checked as well as the pixels.
        EXPECT_TRUE(dlg.windowIcon().availableSizes().contains(QSize(size, size)));
        EXPECT_EQ(dlg.windowIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                  drawn.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(ConverterWindow, SystemMenuEndsWithASeparatorAndTheAboutEntry) {
    RunModal(dlg, [] {});
    RunModal(dlg, [] {});  // a second run starts from a fresh menu
    CMenu* menu = dlg.GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->menu()->actions();
    // Guards the index size() - 2 below, which would be out of range for a shorter menu.
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.last()->text(), Q("关于 字桥(&A)..."));
    EXPECT_EQ(actions.last()->data().toUInt(), IDM_ABOUT);
    // Exactly one entry after two runs: if a second opening added to the menu of the first, the
    // count would be 2.
    EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                            [](const QAction* a) { return a->data().toUInt() == IDM_ABOUT; }),
              1);
}

TEST_F(ConverterWindow, TabVisitsConvertViewExitAndSourceBrowseInThatOrder) {
    RunModal(dlg, [&] {
        // The window opens with the focus on IDOK, so that button comes last here, when the cycle
        // closes. The edits, the radio buttons and IDC_BROWSE_TARGET are not Tab stops in this
        // state; the arrow keys reach the last three from IDC_BROWSE_SOURCE.
        const std::vector<QWidget*> forward = {Button("IDC_VIEW_RESULT"), Button("IDCANCEL"),
                                               Button("IDC_BROWSE_SOURCE"), Button("IDOK")};
        for (QWidget* next : forward) {
            Key(dlg, Qt::Key_Tab);
            EXPECT_EQ(Focus(), next) << next->objectName().toStdString();
        }
        const std::vector<QWidget*> back = {Button("IDC_BROWSE_SOURCE"), Button("IDCANCEL"),
                                            Button("IDC_VIEW_RESULT"), Button("IDOK")};
        for (QWidget* next : back) {
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
            Key(dlg, Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(Focus(), next) << next->objectName().toStdString();
        }
    });
}

TEST_F(ConverterWindow, ArrowsMoveInsideTheGroupAndSelectTheRadioButtonTheyReach) {
    RunModal(dlg, [&] {
        // The first step starts from here, and each later one from where the step before it ended,
        // so the rows cannot be reordered on their own.
        Button("IDC_BROWSE_SOURCE")->setFocus(Qt::TabFocusReason);
        struct Step {
            Qt::Key key;
            const char* focus;
            int direction;
        };
        // The group's order is traditional, simplified, source browse, target browse. Reaching a
        // radio button also selects it, while reaching a browse button leaves the direction alone:
        // the first Down keeps ToSimplified, and the second wraps to IDC_TO_TRADITIONAL and
        // changes it.
        const Step steps[] = {
            {Qt::Key_Down, "IDC_BROWSE_TARGET", ToSimplified},
            {Qt::Key_Down, "IDC_TO_TRADITIONAL", ToTraditional},  // wraps to the group's start
            {Qt::Key_Right, "IDC_TO_SIMPLIFIED", ToSimplified},
            {Qt::Key_Down, "IDC_BROWSE_SOURCE", ToSimplified},
            {Qt::Key_Up, "IDC_TO_SIMPLIFIED", ToSimplified},
            {Qt::Key_Left, "IDC_TO_TRADITIONAL", ToTraditional},
            {Qt::Key_Up, "IDC_BROWSE_TARGET", ToTraditional},  // wraps to the group's end
        };
        for (const Step& step : steps) {
            Key(dlg, step.key);
            SCOPED_TRACE(step.focus);
            EXPECT_EQ(Focus(), Control<QWidget>(dlg, step.focus));
            // Read while the window is still open: the member has to follow each key at once, not
            // only when the dialog ends.
            EXPECT_EQ(dlg.m_nDirection, step.direction);
            EXPECT_EQ(Radio("IDC_TO_TRADITIONAL")->isChecked(), step.direction == ToTraditional);
            EXPECT_EQ(Radio("IDC_TO_SIMPLIFIED")->isChecked(), step.direction == ToSimplified);
        }
        // The three buttons at the bottom form a group of their own.
        Button("IDCANCEL")->setFocus(Qt::TabFocusReason);
        // Both moves wrap: IDCANCEL is the last button of this group and IDOK the first, so Right
        // from the last leads to the first and Left leads back.
        Key(dlg, Qt::Key_Right);
        EXPECT_EQ(Focus(), Button("IDOK"));
        Key(dlg, Qt::Key_Left);
        EXPECT_EQ(Focus(), Button("IDCANCEL"));
    });
}

TEST_F(ConverterWindow, EnterPressesTheFocusedPushButtonOrElseConvert) {
    TempDir dir;
    struct Case {
        const char* focus;
        std::vector<ByteString> messages;
        std::size_t fileDialogs;
    };
    // Focus on a radio button or an edit gives the same message as focus on IDOK, because Enter
    // falls back to Convert there. The view and browse buttons take Enter for themselves, which
    // shows as a different message or as a file dialog.
    const Case cases[] = {
        {"IDOK", {ziqiao::kChooseFilesText}, 0},
        {"IDC_TO_TRADITIONAL", {ziqiao::kChooseFilesText}, 0},
        {"IDC_SOURCE_PATH", {ziqiao::kChooseFilesText}, 0},
        {"IDC_VIEW_RESULT", {ziqiao::kNoTargetText}, 0},
        {"IDC_BROWSE_TARGET", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        // All rows share one window and one set of records, so what the previous row left must go
        // before the counts are compared.
        env.boxes.shown.clear();
        files.requests.clear();
        // An empty answer cancels the dialog, so no target is set. It is queued only for the row
        // that opens a dialog; an unused answer would stay in the queue.
        if (c.fileDialogs != 0) files.Answer(std::nullopt);
        const int result = RunModal(dlg, [&] {
            Control<QWidget>(dlg, c.focus)->setFocus(Qt::OtherFocusReason);
            Key(dlg, Qt::Key_Return);
            EXPECT_TRUE(dlg.isVisible()) << "Enter never closes the window";
        });
        // kLeftOpen is the result of a run in which the window did not end by itself, so Enter did
        // not close it.
        EXPECT_EQ(result, kLeftOpen);
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(files.requests.size(), c.fileDialogs);
    }
}

TEST_F(ConverterWindow, EscExitCloseAndTheCloseCommandEndWithCancel) {
    // The last row sets a low bit in the command. With the low four bits masked off, SC_CLOSE |
    // 0x2 is SC_CLOSE again, and the window has to close just the same.
    const std::pair<const char*, std::function<void(CConverterDlg&)>> ways[] = {
        {"Esc", [](CConverterDlg& d) { Key(d, Qt::Key_Escape); }},
        {"退出",
         [](CConverterDlg& d) {
             QTest::mouseClick(Control<QPushButton>(d, "IDCANCEL"), Qt::LeftButton);
         }},
        {"close button", [](CConverterDlg& d) { d.close(); }},
        {"system menu close", [](CConverterDlg& d) { d.SendSysCommand(SC_CLOSE); }},
        {"close with low bits set", [](CConverterDlg& d) { d.SendSysCommand(SC_CLOSE | 0x2); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        // Each way ends its window, so each gets a new one and the fixture's dlg stays out of this
        // test.
        CConverterDlg window;
        EXPECT_EQ(RunModal(window, [&] { end(window); }), IDCANCEL);
    }
    EXPECT_TRUE(env.boxes.shown.empty());
}

TEST_F(ConverterWindow, ChoosingASourceShowsItAndEmptiesTheBuffer) {
    // Filled beforehand, so that the empty buffer checked at the end must come from the choice of
    // a source.
    dlg.m_strText = "left over";
    files.Answer(ByteString("/data/来源 文件.txt"));
    RunModal(dlg, [&] { QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton); });

    ASSERT_EQ(files.requests.size(), 1u);
    const ziqiao::FileDialogRequest& request = files.requests[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.flags, 0u);
    EXPECT_EQ(request.defaultExtension, "");
    EXPECT_EQ(request.initialName, "");
    // The filter is one string holding pairs of name and pattern. Parsing it first lets the checks
    // look at the entries instead of the separators.
    const std::vector<ziqiao::FileFilter> filters = ziqiao::ParseFileFilter(request.filter);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, Q("文本文件(*.txt)"));
    EXPECT_EQ(filters[0].patterns, QStringList{Q("*.txt")});
    EXPECT_EQ(filters[1].name, Q("所有文件(*.*)"));
    EXPECT_EQ(request.selectedFilter, 0);

    EXPECT_EQ(dlg.m_strSourcePath, "/data/来源 文件.txt");
    EXPECT_EQ(dlg.m_strSourceShown, "/data/来源 文件.txt");
    EXPECT_EQ(Edit("IDC_SOURCE_PATH")->text(), Q("/data/来源 文件.txt"));
    EXPECT_TRUE(dlg.m_strText.empty());
    EXPECT_TRUE(dlg.m_strTargetPath.empty());
}

// A drag as the desktop's file manager makes one, over `target`.
bool Drop(QWidget& target, QMimeData& data) {
    const QPoint at = target.rect().center();
    // QApplication offers the enter event to the target and then to its parents until one accepts
    // it, and the drop goes to the widget that did. This is how a drop on a button can be taken by
    // the window behind it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // No drop may follow a refused enter, so a refusal ends the drag here and counts as a failed
    // drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns after the event has been handled, so the events can live on the stack
    // and the data need only outlive this call.
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST_F(ConverterWindow, AFileDroppedOnTheWindowOrTheSourceEditBecomesTheSource) {
    TempDir dir;
    WriteFile(dir / "甲.txt", "a");
    WriteFile(dir / "乙.txt", "b");
    RunModal(dlg, [&] {
        QMimeData one;
        one.setUrls({QUrl::fromLocalFile(Q((dir / "甲.txt").c_str()))});
        ASSERT_TRUE(Drop(*Edit("IDC_SOURCE_PATH"), one));
        EXPECT_EQ(dlg.m_strSourcePath, dir / "甲.txt");
        EXPECT_EQ(Edit("IDC_SOURCE_PATH")->text(), Q((dir / "甲.txt").c_str()));
        EXPECT_TRUE(dlg.m_strText.empty());
        // Several: the first is the source. Onto the window itself, too.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile(Q((dir / "乙.txt").c_str())),
                     QUrl::fromLocalFile(Q((dir / "甲.txt").c_str()))});
        // The button under the pointer does not matter; the drop still has to change the source.
        ASSERT_TRUE(Drop(*Button("IDOK"), two));
        EXPECT_EQ(dlg.m_strSourceShown, dir / "乙.txt");
        // Text, or a file that is not local, is refused; the source stays.
        QMimeData text;
        text.setText(Q("/etc/hostname"));
        EXPECT_FALSE(Drop(*Edit("IDC_SOURCE_PATH"), text));
        QMimeData remote;
        remote.setUrls({QUrl(Q("https://example.org/a.txt"))});
        EXPECT_FALSE(Drop(dlg, remote));
        // Both refused drags came after the second accepted one, so its first file must still be
        // the source.
        EXPECT_EQ(dlg.m_strSourcePath, dir / "乙.txt");
        EXPECT_TRUE(Edit("IDC_TARGET_PATH")->text().isEmpty());
    });
    EXPECT_TRUE(env.boxes.shown.empty());
}

TEST_F(ConverterWindow, TheFileDialogsOpenWhereTheirPathIsAndProposeATargetBesideTheSource) {
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir / "a"));
    std::filesystem::create_directories(FsPath(dir / "b"));
    // The four answers are used up in order, one per command below. The first two set the source
    // and the target; the last two cancel, so the later requests show the folders that those
    // choices left behind.
    files.Answer(dir / "a/notes.txt");
    files.Answer(dir / "b/out.txt");
    files.Answer(std::nullopt);
    files.Answer(std::nullopt);
    RunModal(dlg, [&] {
        dlg.SendCommand(IDC_BROWSE_SOURCE);
        dlg.SendCommand(IDC_BROWSE_TARGET);
        dlg.SendCommand(IDC_BROWSE_SOURCE);
        dlg.SendCommand(IDC_BROWSE_TARGET);
    });
    struct Expected {
        ByteString folder, name;
    };
    // Traced: the source a/notes.txt makes the second dialog open in a and propose
    // a/notes.gb2312.txt, with the direction still simplified. After the target b/out.txt is
    // chosen, the fourth dialog opens in b and proposes nothing.
    const Expected expected[] = {
        {"", ""},                                 // nothing chosen: the platform's choice
        {dir / "a", dir / "a/notes.gb2312.txt"},  // beside the source, named after it
        {dir / "a", ""},                          // the source's own folder
        {dir / "b", ""},                          // the target's own folder
    };
    // An ASSERT, because the loop below indexes expected by the number of requests and would run
    // past its end if there were more.
    ASSERT_EQ(files.requests.size(), std::size(expected));
    for (std::size_t i = 0; i < files.requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files.requests[i].initialFolder, expected[i].folder);
        EXPECT_EQ(files.requests[i].initialName, expected[i].name);
    }
}

TEST_F(ConverterWindow, ACancelledSecondSourceDialogChangesNothing) {
    files.Answer(ByteString("/data/first.txt"));
    files.Answer(std::nullopt);
    RunModal(dlg, [&] {
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
        // Set between the two clicks, because the first choice empties the buffer. Only the
        // cancelled dialog could change it now.
        dlg.m_strText = "kept";
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
    });
    EXPECT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(dlg.m_strSourcePath, "/data/first.txt");
    EXPECT_EQ(Edit("IDC_SOURCE_PATH")->text(), Q("/data/first.txt"));
    EXPECT_EQ(dlg.m_strText, "kept");
}

TEST_F(ConverterWindow, ChoosingATargetKeepsTheBufferAndTheChosenDirection) {
    files.Answer(ByteString("/data/结果.txt"));
    files.Answer(std::nullopt);
    RunModal(dlg, [&] {
        // The opening direction is changed first; otherwise a window that reset its radio buttons
        // after the dialog would go unnoticed.
        QTest::mouseClick(Radio("IDC_TO_TRADITIONAL"), Qt::LeftButton);
        EXPECT_EQ(dlg.m_nDirection, ToTraditional);
        dlg.m_strText = "kept";
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
        EXPECT_TRUE(Radio("IDC_TO_TRADITIONAL")->isChecked());
        EXPECT_FALSE(Radio("IDC_TO_SIMPLIFIED")->isChecked());
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);  // cancelled
    });
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_FALSE(files.requests[0].open);
    EXPECT_EQ(files.requests[0].defaultExtension, "txt");
    EXPECT_EQ(files.requests[0].flags, 0u);
    EXPECT_EQ(files.requests[0].filter, ziqiao::kFileFilter);
    // The second dialog was cancelled, so the path from the first must have survived it.
    EXPECT_EQ(dlg.m_strTargetPath, "/data/结果.txt");
    EXPECT_EQ(dlg.m_strTargetShown, "/data/结果.txt");
    EXPECT_EQ(Edit("IDC_TARGET_PATH")->text(), Q("/data/结果.txt"));
    EXPECT_EQ(dlg.m_strText, "kept");
    EXPECT_EQ(dlg.m_nDirection, ToTraditional);
}

TEST_F(ConverterWindow, RadioClicksSetTheDirectionBothWays) {
    // Clicked where they are on the window: the frame around them, drawn
    // over the same place, must not take the clicks.
    const auto click = [&](const char* name) {
        // Sent to the native window with a position, so Qt has to find the child under that point.
        // QTest::mouseClick() on the radio button itself would deliver the event directly and
        // bypass whatever lies over it.
        QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          RectInDialog(*Radio(name)).center());
    };
    RunModal(dlg, [&] {
        click("IDC_TO_TRADITIONAL");
        EXPECT_EQ(dlg.m_nDirection, ToTraditional);
        // A second click on the selected button must not toggle it or change the direction.
        click("IDC_TO_TRADITIONAL");
        EXPECT_EQ(dlg.m_nDirection, ToTraditional);
        click("IDC_TO_SIMPLIFIED");
        EXPECT_EQ(dlg.m_nDirection, ToSimplified);
        EXPECT_TRUE(Radio("IDC_TO_SIMPLIFIED")->isChecked());
        EXPECT_FALSE(Radio("IDC_TO_TRADITIONAL")->isChecked());
    });
}

TEST_F(ConverterWindow, ViewWithoutATargetSaysSoAndOpensNothing) {
    RunModal(dlg, [&] { QTest::mouseClick(Button("IDC_VIEW_RESULT"), Qt::LeftButton); });
    ASSERT_EQ(env.boxes.shown.size(), 1u);
    // Written out in full rather than taken from the constant, so a change to the wording shows up
    // here.
    EXPECT_EQ(env.boxes.shown[0].text, "\n 抱歉,没有发现转换后的文件名! ");
    EXPECT_EQ(env.boxes.shown[0].caption, "ziqiao");
    EXPECT_EQ(env.boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ConverterWindow, ViewHandsTheTargetOverUnchangedWhateverItsName) {
    // Shell syntax, quotes, a leading hyphen, a missing folder and bytes that are not UTF-8: 0xB0
    // cannot begin a UTF-8 sequence. A trip through a command line or through QString could alter
    // such names, so they are compared byte for byte.
    const ByteString names[] = {
        "/data/with space.txt",  "/data/quote\"d'.txt", "/data/semi;colon.txt",
        "/data/$(x) `y`.txt",    "-leading.txt",        "/data/\xb0\xa1 not UTF-8.txt",
        "/data/不存在/目标.txt",
    };
    for (const ByteString& name : names) files.Answer(name);
    RunModal(dlg, [&] {
        // Each round takes the next queued answer as the target and then views it, so shell.opened
        // must list the names in the same order.
        for (std::size_t i = 0; i < std::size(names); ++i) {
            QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
            QTest::mouseClick(Button("IDC_VIEW_RESULT"), Qt::LeftButton);
        }
    });
    EXPECT_EQ(shell.opened, std::vector<ByteString>(std::begin(names), std::end(names)));
    EXPECT_TRUE(env.boxes.shown.empty()) << "the window says nothing of its own";
}

TEST_F(ConverterWindow, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
    struct Case {
        unsigned command;
        int aboutBoxes;
    };
    // The range is what remains when the low four bits are ignored: 17 and 31 (0x11 and 0x1F) both
    // reduce to 16, while 15 reduces to 0 and 32 stays 32. 0x0110 has the same low byte as 16 and
    // shows that the higher bits count too.
    const Case cases[] = {{15, 0}, {16, 1}, {17, 1}, {31, 1}, {32, 0}, {0x0110, 0}, {SC_MOVE, 0}};
    RunModal(dlg, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            // Must exist before the command is sent, because the call does not return while the
            // About box is open. A new one for each row starts seen at zero.
            ModalAnswerer about(Q("IDD_ABOUT"), [](QDialog& box) { Key(box, Qt::Key_Escape); });
            dlg.SendSysCommand(c.command);
            EXPECT_EQ(about.seen, c.aboutBoxes);
            EXPECT_TRUE(dlg.isVisible());
        }
    });
}

TEST_F(ConverterWindow, TheAboutBoxClosesEveryWayAndLeavesTheWindowAsItWas) {
    TempDir dir;
    files.Answer(dir / "source.txt");
    files.Answer(dir / "target.txt");
    const std::pair<const char*, std::function<void(QDialog&)>> ways[] = {
        {"确定",
         [](QDialog& box) {
             QTest::mouseClick(Control<QPushButton>(box, "IDOK"), Qt::LeftButton);
         }},
        {"Enter", [](QDialog& box) { Key(box, Qt::Key_Return); }},
        {"Esc", [](QDialog& box) { Key(box, Qt::Key_Escape); }},
        {"close button", [](QDialog& box) { box.close(); }},
    };
    RunModal(dlg, [&] {
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Radio("IDC_TO_TRADITIONAL"), Qt::LeftButton);
        // These fields are filled directly so that there is state to lose; at their initial
        // values, a reset by the About box could pass unseen.
        dlg.m_strText = "buffer";
        dlg.m_lines = {"a", "b"};
        dlg.m_nLineCount = 2;
        for (const auto& [name, close] : ways) {
            SCOPED_TRACE(name);
            int openedOver = 0;
            ModalAnswerer about(Q("IDD_ABOUT"), [&](QDialog& box) {
                EXPECT_EQ(box.parentWidget(), &dlg);
                EXPECT_FALSE(dlg.isActiveWindow());
                EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(box, "IDOK"));
                EXPECT_EQ(Control<QLabel>(box, "versionLine")->text(), Q("字桥1.0 版"));
                EXPECT_LE(
                    std::abs(box.frameGeometry().center().x() - dlg.frameGeometry().center().x()),
                    1);
                EXPECT_LE(
                    std::abs(box.frameGeometry().center().y() - dlg.frameGeometry().center().y()),
                    1);
                // Counted before the box is closed. SendSysCommand() returns only after that, so
                // the count is final when it is checked below.
                ++openedOver;
                close(box);
            });
            dlg.SendSysCommand(IDM_ABOUT);
            EXPECT_EQ(openedOver, 1);
            // Usable again: no modal window stands over it.
            EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
            EXPECT_TRUE(dlg.isEnabled());
            EXPECT_EQ(dlg.m_strSourcePath, dir / "source.txt");
            EXPECT_EQ(dlg.m_strTargetShown, dir / "target.txt");
            EXPECT_EQ(dlg.m_nDirection, ToTraditional);
            EXPECT_EQ(dlg.m_strText, "buffer");
            EXPECT_EQ(dlg.m_lines, (LineList{"a", "b"}));
            EXPECT_TRUE(Radio("IDC_TO_TRADITIONAL")->isChecked());
        }
    });
    EXPECT_TRUE(env.boxes.shown.empty());
}

TEST_F(ConverterWindow, TheWindowsMenuOpensByRightClickMenuKeyAndShiftF10) {
    const std::pair<const char*, std::function<void(CConverterDlg&)>> ways[] = {
        {"right click",
         [](CConverterDlg& window) {
             // A spot given in dialog units, which are a quarter of the base width and an eighth
             // of the base height, so it follows the font. With base units of 8 by 16, (150, 5)
             // becomes (300, 10). It has to stay clear of the controls.
             const QPoint free = ziqiao::MapDialogRect(150, 5, 0, 0, window.BaseUnits()).topLeft();
             QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, free);
         }},
        {"menu key", [](CConverterDlg& window) { Key(window, Qt::Key_Menu); }},
        {"shift F10", [](CConverterDlg& window) { Key(window, Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        CConverterDlg window;
        RunModal(window, [&] {
            // Fetched before the menu is opened, so that the popup can be recognised as this very
            // menu and not just some menu.
            QMenu* menu = window.GetSystemMenu(false)->menu();
            open(window);
            ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == menu; }));
            // The entry's mnemonic chooses it: the About box opens, modal.
            ModalAnswerer about(Q("IDD_ABOUT"), [](QDialog& box) { Key(box, Qt::Key_Escape); });
            // Sent to the menu itself, since an open popup takes the keyboard in place of the
            // window below it.
            QTest::keyClick(menu, Qt::Key_A);
            EXPECT_TRUE(WaitFor([&] { return about.seen == 1; }));
            EXPECT_FALSE(menu->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), &window);
        });
    }
}

TEST_F(ConverterWindow, AFullConversionDrivenThroughTheButtons) {
    TempDir dir;
    // BIG5 門 is not in GB2312 and becomes 门; 中 is in both; ASCII and the
    // tab pass as bytes and blanks; every line ends in CR LF.
    WriteFile(dir / "big5.txt", "A\xaa\xf9\tz\r\n\xa4\xa4 plain\nlast");
    // Four answers for the two runs: source and target of the first, then its target as the new
    // source, and a new target.
    files.Answer(dir / "big5.txt");
    files.Answer(dir / "gb.txt");
    files.Answer(dir / "gb.txt");
    files.Answer(dir / "back.txt");
    RunModal(dlg, [&] {
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Button("IDOK"), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        // And back: the converted file as the new source, to traditional.
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Radio("IDC_TO_TRADITIONAL"), Qt::LeftButton);
        Button("IDOK")->setFocus();
        Key(dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
    });
    // Traced: AA F9 becomes C3 C5, the tab becomes eight blanks, the lone line feed after "plain"
    // becomes CR LF, and "last", which had no line break, gains one.
    EXPECT_EQ(ReadFile(dir / "gb.txt"), "A\xc3\xc5        z\r\n\xd6\xd0 plain\r\nlast\r\n");
    // A source that ends in a line break gains an empty last line: the run
    // appends a line feed of its own before it splits.
    EXPECT_EQ(ReadFile(dir / "back.txt"), "A\xaa\xf9        z\r\n\xa4\xa4 plain\r\nlast\r\n\r\n");
    EXPECT_EQ(Texts(), (std::vector<ByteString>{ziqiao::kConvertedText, ziqiao::kConvertedText}));
}

// Records the cursor in force whenever a box is shown.
class CursorRecorder final : public ziqiao::MessageBoxService {
public:
    int Show(const ziqiao::MessageBoxRequest& /*request*/) override {
        const QCursor* cursor = QApplication::overrideCursor();
        // overrideCursor() is null when no override is set. The arrow only fills the slot in that
        // case, and overrides tells it from a real arrow override.
        shapes.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
        overrides.push_back(cursor != nullptr);
        return IDOK;
    }
    std::vector<Qt::CursorShape> shapes;
    std::vector<bool> overrides;

private:
    // Declared last, so the service is installed after the vectors exist and removed before they
    // are destroyed; Show() can never meet a dead vector.
    ziqiao::ScopedService<&ziqiao::SetMessageBoxService> m_installed{this};
};

TEST_F(ConverterWindow, TheCursorIsBusyWhileARunWorksAndRestoredAfterwards) {
    TempDir dir;
    WriteFile(dir / "in.txt", "text\n");
    files.Answer(dir / "in.txt");
    files.Answer(dir / "out.txt");
    // Created after the fixture, so it takes over the message boxes from env.boxes for the rest of
    // this test.
    CursorRecorder cursors;
    RunModal(dlg, [&] {
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Button("IDOK"), Qt::LeftButton);
        // Show() answers at once, so the whole run is over when the click returns and the override
        // must already be gone.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
    ASSERT_EQ(cursors.shapes.size(), 1u);  // the success message, at the end of the run
    EXPECT_TRUE(cursors.overrides[0]);
    EXPECT_EQ(cursors.shapes[0], Qt::WaitCursor);
}

TEST_F(ConverterWindow, AFailedRunIsReportedAndTheWindowStaysOpen) {
    TempDir dir;
    files.Answer(dir / "missing.txt");  // the open dialog accepts a name that does not exist
    files.Answer(dir / "out.txt");
    RunModal(dlg, [&] {
        QTest::mouseClick(Button("IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Button("IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Button("IDOK"), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
    ASSERT_EQ(env.boxes.shown.size(), 1u);
    // A failure has the stop icon, unlike the other outcomes of a run, which use the exclamation
    // mark.
    EXPECT_EQ(env.boxes.shown[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_NE(env.boxes.shown[0].text.find("missing.txt"), ByteString::npos)
        << env.boxes.shown[0].text;
    // A run that cannot read its source must leave no target file behind.
    EXPECT_FALSE(Exists(dir / "out.txt"));
}

// The run says how it ended; the window tells it, each way in its own box.
TEST_F(ConverterWindow, EachWayARunEndsIsToldInItsBox) {
    TempDir dir;
    WriteFile(dir / "in.txt", "x");
    const ziqiao::ConversionTables both{env.app.GetBig5ToGbTable(), env.app.GetGbToBig5Table()};
    const struct {
        const char* name;
        bool chosen;
        ConversionDirection direction;
        ziqiao::ConversionTables tables;
        ByteString text;
    } cases[] = {
        {"nothing chosen", false, ToSimplified, both, ziqiao::kChooseFilesText},
        {"no BIGTOGB", true, ToSimplified, {nullptr, both.gbToBig5}, ziqiao::kMissingBig5ToGbText},
        {"no GBTOBIG", true, ToTraditional, {both.big5ToGb, nullptr}, ziqiao::kMissingGbToBig5Text},
        {"converted", true, ToSimplified, both, ziqiao::kConvertedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.boxes.shown.clear();
        // The window is shared by the rows, so the tables, both pairs of paths and the direction
        // are set anew each time.
        dlg.SetTableSource(FixedTables(c.tables));
        dlg.m_strSourcePath = dlg.m_strSourceShown = c.chosen ? dir / "in.txt" : ByteString();
        dlg.m_strTargetPath = dlg.m_strTargetShown = c.chosen ? dir / "out.txt" : ByteString();
        dlg.m_nDirection = c.direction;
        // Called directly, without a modal loop: the outcome is told through the message box
        // service, so the window need not be open.
        dlg.OnConvert();
        ASSERT_EQ(env.boxes.shown.size(), 1u);
        EXPECT_EQ(env.boxes.shown[0].text, c.text);
        EXPECT_EQ(env.boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(env.boxes.shown[0].caption, "ziqiao");
        EXPECT_EQ(Exists(dir / "out.txt"), c.text == ziqiao::kConvertedText);
    }
}

class HelpKey : public ConverterWindow {
protected:
    HelpKey() {
        // Places the program in a bin folder inside the temporary directory. The help path
        // "../share" is taken from there, so bin/../share leads to the share folder created below.
        // No page is written here; each test adds the ones it needs.
        env.app.m_pszExeName = dir / "bin/ziqiao";
        std::filesystem::create_directories(dir / "bin");
        std::filesystem::create_directories(dir / "share/ziqiao");
    }
    TempDir dir;
    ziqiao::HtmlHelp help{"../share"};
};

TEST_F(HelpKey, F1OpensTheInstalledPageInTheMainWindowAndTheAboutBox) {
    WriteFile(dir / "share/ziqiao/ziqiao.html", "<p>help</p>");
    RunModal(dlg, [&] {
        Key(dlg, Qt::Key_F1);
        // F1 with a modifier must open nothing. Of the five presses in this test, only the plain
        // one here and the one in the About box count, which gives the two pages expected below.
        for (const auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
            Key(dlg, Qt::Key_F1, modifier);
        ModalAnswerer about(Q("IDD_ABOUT"), [](QDialog& box) {
            Key(box, Qt::Key_F1);
            Key(box, Qt::Key_Escape);
        });
        dlg.SendSysCommand(IDM_ABOUT);
        EXPECT_EQ(about.seen, 1);
    });
    const ByteString page = dir / "share/ziqiao/ziqiao.html";
    EXPECT_EQ(shell.opened, (std::vector<ByteString>{page, page}));
    EXPECT_TRUE(env.boxes.shown.empty());
}

TEST_F(HelpKey, APageBesideTheProgramNamedAfterItComesFirst) {
    WriteFile(dir / "share/ziqiao/ziqiao.html", "<p>installed</p>");
    WriteFile(dir / "bin/ziqiao.html", "<p>build tree</p>");
    RunModal(dlg, [&] { Key(dlg, Qt::Key_F1); });
    // Both pages exist, so this one entry shows the order of the search and also that it stops at
    // the first match.
    EXPECT_EQ(shell.opened, std::vector<ByteString>{dir / "bin/ziqiao.html"});
}

TEST_F(HelpKey, HelpThatCannotStartIsReported) {
    RunModal(dlg, [&] { Key(dlg, Qt::Key_F1); });  // no page anywhere
    WriteFile(dir / "share/ziqiao/ziqiao.html", "<p>help</p>");
    // Takes the place of the fixture's shell and reports every opening as failed. The page now
    // exists, so this run gets as far as the shell, unlike the first.
    RecordingShell failing(false);
    RunModal(dlg, [&] { Key(dlg, Qt::Key_F1); });
    EXPECT_EQ(Texts(), (std::vector<ByteString>{"启动帮助失败。", "启动帮助失败。"}));
    EXPECT_EQ(env.boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
    // Both failures show the same text. This count tells them apart: one run reached the shell,
    // and the one without a page never did.
    EXPECT_EQ(failing.opened.size(), 1u);
}

TEST(StartUp, RunsTheMainWindowModallyAndEndsWhenItCloses) {
    TestApp env;
    // The window is created by the factory only when InitInstance() asks for it, so the test never
    // holds it itself.
    env.app.SetMainWindowFactory([] { return std::make_unique<CConverterDlg>(); });
    // Has to be in place first: InitInstance() runs the window modally and would not return until
    // something closes it.
    ModalAnswerer window(Q("IDD_CONVERT"), [](QDialog& main) { main.close(); });
    // False is the usual MFC result for a dialog-based program: the work is done, and no main
    // message loop should follow.
    EXPECT_FALSE(env.app.InitInstance());
    EXPECT_EQ(window.seen, 1);
    // The window is gone by now, so the application must not keep a pointer to it.
    EXPECT_EQ(env.app.m_pMainWnd, nullptr);
    EXPECT_TRUE(env.boxes.shown.empty());
}

}  // namespace
