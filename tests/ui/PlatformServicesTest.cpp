// The Qt services behind the window: the file dialog's filter text and
// rules on Qt's real dialog, the message box, the help page's places and
// the file URL the desktop is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "framework/qt/Help.h"
#include "framework/qt/QtMessageBox.h"
#include "framework/qt/Translations.h"
#include "framework/qt/WaitCursor.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TestApp.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ConverterDlg.h"

namespace {

// Exercises the Qt-backed services in two ways: text functions for filters, help pages and URLs
// are compared with tables, while file dialogs and message boxes are really opened and answered. A
// modal call blocks until its dialog closes, so a ModalAnswerer is set up before the call and its
// callback acts while the dialog is open. What the callback sees goes into variables that are
// checked after the call returns. The launcher test at the end involves another process and waits
// for its log.
struct FilterCase {
    const char* name;
    const char* text;
    std::vector<std::pair<const char*, QStringList>> filters;
};

// The text is read as name, patterns, name, patterns, with semicolons and optional blanks between
// patterns. After "*.*" in the first case comes an empty name, which ends the list. In "A|*.a|B|"
// the patterns of B are empty, so B is dropped and A remains.
TEST(FileFilter, BarsSeparateNamesAndPatternsAndTwoBarsEndTheList) {
    const FilterCase cases[] = {
        {"the window's filter",
         "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||",
         {{"文本文件(*.txt)", {Q("*.txt")}}, {"所有文件(*.*)", {Q("*.*")}}}},
        {"several patterns",
         "Text|*.txt; *.text|All|*.*||",
         {{"Text", {Q("*.txt"), Q("*.text")}}, {"All", {Q("*.*")}}}},
        {"nothing after the two bars counts", "A|*.a||B|*.b||", {{"A", {Q("*.a")}}}},
        {"the end of the text ends it too", "A|*.a|B|*.b", {{"A", {Q("*.a")}}, {"B", {Q("*.b")}}}},
        {"a name without patterns ends it", "A|*.a|B|", {{"A", {Q("*.a")}}}},
        {"empty", "", {}},
        {"only the end", "||", {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ziqiao::FileFilter> parsed = ziqiao::ParseFileFilter(c.text);
        // Has to stop this test on a mismatch, as the loop indexes both lists.
        ASSERT_EQ(parsed.size(), c.filters.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].name, Q(c.filters[i].first));
            EXPECT_EQ(parsed[i].patterns, c.filters[i].second);
        }
    }
}

// To Qt "*.*" requires a dot and would hide a file called README, so it becomes "*". A pattern
// that merely contains it, like "*.x.*", stays as it is. The name keeps its own parentheses and
// the patterns follow in a second pair, separated by blanks.
TEST(FileFilter, StarDotStarMeansEveryFileForQt) {
    const QStringList filters = ziqiao::QtNameFilters(
        ziqiao::ParseFileFilter("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*;*.x.*||"));
    EXPECT_EQ(filters, (QStringList{Q("文本文件(*.txt) (*.txt)"), Q("所有文件(*.*) (* *.x.*)")}));
}

// Qt's real file dialog, driven as a user would: a name typed into it and
// Enter. Anything else that turns up modal (a question before replacing a
// file) is recorded and cancelled.
class RealFileDialog : public ::testing::Test {
protected:
    // Opens the dialog, enters `typed` in `folder` and returns the chosen path, or nothing if the
    // dialog ended without OK. The filters, the selected index and the number of questions are
    // left in the members.
    std::optional<ByteString> Choose(bool open, const char* defExt, const QString& folder,
                                     const QString& typed) {
        CFileDialog dialog(open, defExt, nullptr, 0, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
        // Runs while DoModal below is blocking, which is why it may use this call's arguments by
        // reference.
        ModalAnswerer answer(Q("fileDialog"), [&](QDialog& d) {
            auto& fileDialog = static_cast<QFileDialog&>(d);
            combo = fileDialog.findChild<QComboBox*>(Q("fileTypeCombo"));
            if (combo != nullptr) {
                // Adds to the list without clearing it, so a second Choose in one test would show
                // the filters twice.
                for (int i = 0; i < combo->count(); ++i) shownFilters << combo->itemText(i);
                selectedFilter = combo->currentIndex();
            }
            // Comes before the name is entered, because a bare file name is resolved against the
            // dialog's current folder.
            fileDialog.setDirectory(folder);
            auto* name = fileDialog.findChild<QLineEdit*>(Q("fileNameEdit"));
            // Leaves just this callback when it fails, not Choose.
            ASSERT_NE(name, nullptr);
            name->setFocus();
            // Set rather than typed, so that no completion list gets in the way.
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
            // A refused name leaves the dialog open, and DoModal would then wait without end.
            // Rejecting it turns the refusal into an empty result that the tests can check.
            if (fileDialog.isVisible()) fileDialog.reject();  // it refused the name
        });
        // A question box would run its own event loop inside the key click above, holding the
        // callback there. A timer still fires in that nested loop and can close the box.
        auto* watch = new QTimer(&guard);
        QObject::connect(watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                ++questionsAsked;
                // Cancelling answers the question with no, so a dialog that asks does not get its
                // file by accident.
                box->reject();
            }
        });
        watch->start(10);
        const int result = dialog.DoModal();
        // Stopped so that a later Choose in the same test has one running timer and counts a
        // question once.
        watch->stop();
        // Exactly one file dialog must have come up and been answered.
        EXPECT_EQ(answer.seen, 1);
        if (result != IDOK) return std::nullopt;
        return dialog.GetPathName();
    }

    TestApp env;
    TempDir dir;
    // Parent of the timers made in Choose; they are freed with it at the end of the test.
    QObject guard;
    QComboBox* combo = nullptr;
    QStringList shownFilters;
    // Stays -1 when no filter list was found, which differs from the valid index 0.
    int selectedFilter = -1;
    int questionsAsked = 0;
};

// Decodes the path the way Qt decodes file names, so the folder given to the dialog is the one on
// disk.
QString Dir(const TempDir& d) { return QFile::decodeName(QByteArray::fromStdString(d.path())); }

// The file is not created first. A dialog that insisted on existing files would refuse the name,
// and Choose would return nothing.
TEST_F(RealFileDialog, OpenShowsTheFiltersFirstSelectedAndAcceptsANameThatDoesNotExist) {
    const auto path = Choose(true, nullptr, Dir(dir), Q("没有这个文件.txt"));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, dir / "没有这个文件.txt");
    EXPECT_EQ(shownFilters, (QStringList{Q("文本文件(*.txt)"), Q("所有文件(*.*)")}));
    EXPECT_EQ(selectedFilter, 0);
    EXPECT_EQ(questionsAsked, 0);
}

// Any extension counts as one, not just txt: "result.dat" and "two.dots.csv" come back unchanged,
// while "结果" gains ".txt". The count of questions runs over all three choices and is checked once
// at the end.
TEST_F(RealFileDialog, SaveAddsTxtOnlyToANameWithoutAnExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"结果", "结果.txt"},
        {"result.dat", "result.dat"},
        {"two.dots.csv", "two.dots.csv"},
    };
    for (const auto& [typed, chosen] : cases) {
        SCOPED_TRACE(typed);
        const auto path = Choose(false, "txt", Dir(dir), Q(typed));
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, dir / chosen);
    }
    EXPECT_EQ(questionsAsked, 0);
}

// A dialog that confirmed overwriting would raise a box, which the timer in Choose would count and
// cancel.
TEST_F(RealFileDialog, SaveReplacesAnExistingFileWithoutAsking) {
    WriteFile(dir / "exists.txt", "old");
    const auto path = Choose(false, "txt", Dir(dir), Q("exists.txt"));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, dir / "exists.txt");
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(ReadFile(dir / "exists.txt"), "old") << "choosing writes nothing";
}

// The length comes from many nested folders, since file systems limit a single name. Each round
// adds a slash and ten characters of three bytes, 31 bytes in UTF-8, until the folder has at least
// 400.
TEST_F(RealFileDialog, PathsLongerThanTheOldBufferAreAccepted) {
    ByteString folder = dir.path();
    while (folder.size() < 400) folder += "/一个很长的文件夹名字";
    std::filesystem::create_directories(folder);
    const auto path = Choose(true, nullptr, QFile::decodeName(QByteArray::fromStdString(folder)),
                             Q("长路径.txt"));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, folder + "/长路径.txt");
    EXPECT_GT(path->size(), 260u);
}

// Besides the result code, the path must be empty, so a caller that reads it after a cancel finds
// no leftover name.
TEST_F(RealFileDialog, ACancelIsNoChoice) {
    CFileDialog dialog(true, nullptr, nullptr, 0, "所有文件(*.*)|*.*||");
    ModalAnswerer cancel(Q("fileDialog"), [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(cancel.seen, 1);
    EXPECT_EQ(dialog.GetPathName(), "");
}

// Uses a save and an open dialog, starting from a removed folder, so whatever is found afterwards
// was written by them.
TEST_F(RealFileDialog, NothingIsWrittenToTheUsersSettings) {
    // The test runs with its own configuration folder (see CMakeLists.txt).
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Must come before the removal below: it stops the test unless the folder lies in the build
    // tree, so a run with the user's own configuration deletes nothing.
    ASSERT_TRUE(config.startsWith(Q(ZIQIAO_BINARY_DIR))) << config.toStdString();
    QDir(config).removeRecursively();
    ASSERT_TRUE(Choose(false, "txt", Dir(dir), Q("a")).has_value());
    ASSERT_TRUE(Choose(true, nullptr, Dir(dir), Q("b")).has_value());
    // QtProject.conf is where Qt's file dialog keeps its history and layout.
    EXPECT_FALSE(QFileInfo::exists(config + Q("/QtProject.conf")));
    // A folder that was created but left empty is accepted too.
    EXPECT_TRUE(!QDir(config).exists() ||
                QDir(config).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST(QtTranslations, QtsOwnTextsSpeakChineseWhereTheTranslationsAreInstalled) {
    const QString installed =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + Q("/qtbase_zh_CN.qm");
    if (!QFileInfo::exists(installed)) GTEST_SKIP() << "Qt's translations are not installed";
    ASSERT_TRUE(ziqiao::LoadQtTranslations(*QCoreApplication::instance()));
    const QString open = QCoreApplication::translate("QFileDialog", "&Open");
    // translate() hands back the source text when it finds no translation.
    EXPECT_NE(open, Q("&Open"));
    // Looks for the word within the text, as a translation may carry a shortcut such as "(&O)"
    // after it.
    EXPECT_TRUE(open.contains(Q("打开"))) << open.toStdString();
}

// The icon is one part of a combined value, so other flags must not disturb it: the last case adds
// MB_SYSTEMMODAL and still expects the warning icon.
TEST(MessageBoxIcon, TheTypeNamesTheIcon) {
    const std::pair<unsigned, QMessageBox::Icon> cases[] = {
        {MB_OK, QMessageBox::NoIcon},
        {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning},
        {MB_OK | MB_ICONSTOP, QMessageBox::Critical},
        {MB_OK | MB_ICONQUESTION, QMessageBox::Question},
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Information},
        {MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, QMessageBox::Warning},
    };
    for (const auto& [type, icon] : cases) EXPECT_EQ(ziqiao::MessageBoxIcon(type), icon) << type;
}

// The box is opened from inside the running dialog, as in real use, so that there is an active
// window to own it.
TEST(QtMessageBoxTest, ShowsTextCaptionIconAndAnOkButtonOverTheActiveWindow) {
    TestApp env;
    ziqiao::SystemMessageBox real;  // installed over the recorder
    CConverterDlg dlg;
    // The starting values for icon, modality and cursor differ from the expected ones, so a
    // callback that did not run cannot pass for a correct box.
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QWidget* owner = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        Qt::CursorShape cursor = Qt::BlankCursor;
    } seen;
    RunModal(dlg, [&] {
        ModalAnswerer box(Q("messageBox"), [&](QDialog& d) {
            auto& m = static_cast<QMessageBox&>(d);
            // The button list starts empty here and is filled by the loop below. With no override
            // cursor set, the arrow is recorded, as overrideCursor() is then null.
            seen = {m.windowTitle(),
                    m.text(),
                    m.icon(),
                    {},
                    m.parentWidget(),
                    m.windowModality(),
                    QApplication::overrideCursor() != nullptr
                        ? QApplication::overrideCursor()->shape()
                        : Qt::ArrowCursor};
            for (QAbstractButton* b : m.buttons()) seen.buttons << b->text();
            QTest::keyClick(&m, Qt::Key_Return);
        });
        {
            // The inner block limits the wait cursor's life: the box must show an arrow above it,
            // the wait cursor must be back once the box closes, and none may be left after the
            // block.
            CWaitCursor busy;  // as in a run
            EXPECT_EQ(AfxMessageBox("\n 抱歉,没有发现转换后的文件名! "), IDOK);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(box.seen, 1);
    });
    EXPECT_EQ(seen.title, Q("ziqiao"));
    EXPECT_EQ(seen.text, Q("\n 抱歉,没有发现转换后的文件名! "));
    // AfxMessageBox was called with a text alone, so this is the icon of its default type.
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QStringList{Q("确定")});
    EXPECT_EQ(seen.owner, &dlg);
    EXPECT_EQ(seen.modality, Qt::WindowModal);
    EXPECT_EQ(seen.cursor, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An empty recorder shows that the call went to the real box and not to the one it replaced.
    EXPECT_TRUE(env.boxes.shown.empty());
}

// A std::bad_alloc thrown in a command has to be caught by DispatchCommand and reported in a box
// that blocks the whole application, unlike the window-modal box of the test above.
TEST(QtMessageBoxTest, MemoryReportsAreApplicationModal) {
    TestApp env;
    ziqiao::SystemMessageBox real;
    CConverterDlg dlg;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    RunModal(dlg, [&] {
        ModalAnswerer box(Q("messageBox"), [&](QDialog& d) {
            modality = d.windowModality();
            icon = static_cast<QMessageBox&>(d).icon();
            d.close();
        });
        ziqiao::DispatchCommand([] { throw std::bad_alloc(); });
        EXPECT_EQ(box.seen, 1);
    });
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(icon, QMessageBox::Warning);
}

// The first page takes the program's path with its extension replaced, so copy.exe looks for
// copy.html. The second is found from the program's folder with the dots resolved: /b/bin with
// ../../data gives /data. Its name stays ziqiao.html even when the program has been renamed.
TEST(HelpPage, BesideTheProgramNamedAfterItThenInTheDataFolder) {
    const struct {
        const char* exe;
        const char* dataFromBin;
        std::vector<ByteString> pages;
    } cases[] = {
        {"/usr/bin/ziqiao", "../share", {"/usr/bin/ziqiao.html", "/usr/share/ziqiao/ziqiao.html"}},
        {"/opt/z/bin/copy.exe",
         "../share",
         {"/opt/z/bin/copy.html", "/opt/z/share/ziqiao/ziqiao.html"}},
        {"/b/bin/ziqiao", "../../data", {"/b/bin/ziqiao.html", "/data/ziqiao/ziqiao.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        EXPECT_EQ(ziqiao::HelpPageCandidates(c.exe, c.dataFromBin), c.pages);
    }
}

// Names with characters that mean something to a shell, a URL or an option parser. In a URL, "#"
// and "?" would cut the name short, and "%20" would turn into a blank if it were decoded once too
// often.
const char* const kAwkwardNames[] = {
    "with space.txt", "quote\"d'.txt",  "semi;colon.txt", "$(x) `y`.txt",
    "-leading.txt",   "percent%20.txt", "hash#q?.txt",    "中文 名.txt",
};

TEST(LocalFileUrl, IsTheSamePathWhateverItsCharacters) {
    for (const char* name : kAwkwardNames) {
        SCOPED_TRACE(name);
        const ByteString path = ByteString("/data/") + name;
        const QUrl url = ziqiao::LocalFileUrl(path);
        EXPECT_TRUE(url.isLocalFile());
        // The round trip through the URL has to give back the same name, which shows that special
        // characters were encoded and not taken as URL syntax.
        EXPECT_EQ(url.toLocalFile(), QString::fromUtf8(path.c_str()));
    }
    // A relative name is made absolute, so "-leading.txt" cannot pass for an option.
    const QUrl relative = ziqiao::LocalFileUrl("-leading.txt");
    EXPECT_EQ(relative.toLocalFile(), QDir::current().absoluteFilePath(Q("-leading.txt")));
}

// Needs a window system and a stand-in launcher: the ctest entry
// ui_desktop_shell runs it under a virtual X server with a fake xdg-open
// that writes each argument it gets, one per line, to ZIQIAO_OPEN_LOG.
TEST(DesktopShell, StartsTheLauncherWithTheFileAsOneArgumentWithoutAShell) {
    const QByteArray log = qgetenv("ZIQIAO_OPEN_LOG");
    // Both conditions matter: without X the launcher has no desktop to serve, and without the log
    // there is nothing to check.
    if (QGuiApplication::platformName() != Q("xcb") || log.isEmpty())
        GTEST_SKIP() << "run by ui_desktop_shell, under X with a fake launcher";
    TempDir dir;
    for (const char* name : kAwkwardNames) {
        SCOPED_TRACE(name);
        const ByteString path = dir / name;
        WriteFile(path, "x");
        // Removes the previous round's log, whose "end" line would otherwise satisfy the wait at
        // once.
        std::filesystem::remove(log.toStdString());
        ziqiao::DesktopShell shell;
        ASSERT_TRUE(shell.Open(path));
        // The launcher is a separate process, so Open returning does not mean that the log is
        // complete. Its last line "end" marks that it is.
        ASSERT_TRUE(WaitFor([&] {
            std::ifstream f(log.toStdString());
            std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            return all.find("end\n") != std::string::npos;
        }));
        std::ifstream f(log.toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        // One line for the argument and one for "end"; a name split at its blank or semicolon
        // would give more.
        ASSERT_EQ(lines.size(), 2u) << "exactly one argument";
        // The argument arrives as a URL, so it is decoded before it is compared with the path.
        EXPECT_EQ(QUrl(QString::fromStdString(lines[0])).toLocalFile().toStdString(), path);
        EXPECT_EQ(lines[1], "end");
    }
}

}  // namespace
