// Hostile names through the window: its file dialogs and "查看" as the
// services the window goes through, and the desktop's own services, which
// must hand on the very bytes of a name.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <set>

#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QTimer>

#include "framework/ScopedService.h"
#include "framework/WinApp.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/Shell.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/ReferenceScan.h"
#include "tests/support/TestApp.h"
#include "ui/ConverterDlg.h"

namespace {

const std::vector<ByteString>& Names() {
    static const std::vector<ByteString> names = {
        "two  spaces .txt",     "it's \"quoted\".txt",     "a;touch pwned;b.txt",
        "$(touch pwned).txt",   "`touch pwned`.txt",       "-o",
        "line\nbreak.txt",      "*?[a]|&>x<y!#~{b,c}.txt", "中文 名.txt",
        "\xA4\xA4\xA4\xE5.txt",  // BIG5 bytes
        "\x80\xBF\xFF\xFE.txt",  // no UTF-8 at all
        "over\xC0\xAFlong.txt",  // an overlong '/'
    };
    return names;
}

bool IsUtf8(const ByteString& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

ByteString Shown(const ByteString& name) {
    ByteString shown;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            shown.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

class ScriptedDialogs final : public ziqiao::FileDialogService {
public:
    std::optional<ByteString> Run(const ziqiao::FileDialogRequest&) override {
        if (answers.empty()) return std::nullopt;
        ByteString next = answers.front();
        answers.pop_front();
        return next;
    }
    std::deque<ByteString> answers;

private:
    ziqiao::ScopedService<&ziqiao::SetFileDialogService> m_installed{this};
};

class OpenedFiles final : public ziqiao::ShellService {
public:
    bool Open(const ByteString& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<ByteString> opened;

private:
    ziqiao::ScopedService<&ziqiao::SetShellService> m_installed{this};
};

// The dialogs' choices reach the run and "查看" byte for byte, and the run
// converts under them.
TEST(HostileNamesWindow, ChosenConvertedAndViewedUnderTheName) {
    const ByteString source = "\xA4\xA4\xA4\xE5 a\t\xB0\xEA\r\n\xBB\x4F";
    for (const ByteString& name : Names()) {
        SCOPED_TRACE(Shown(name));
        TempDir dir;
        TestApp t;
        ScriptedDialogs dialogs;
        OpenedFiles shell;
        ::mkdir((dir / name).c_str(), 0755);
        const ByteString in = dir / name + "/" + name;
        const ByteString out = dir / name + "/" + name + ".out";
        WriteFile(in, source);
        dialogs.answers = {in, out};

        CConverterDlg dlg;
        dlg.OnBrowseSource();
        dlg.OnBrowseTarget();
        ziqiao::DispatchCommand([&] { dlg.OnConvert(); });
        dlg.OnViewResult();

        EXPECT_EQ(dlg.m_strSourceShown, in);
        EXPECT_EQ(dlg.m_strTargetShown, out);
        ASSERT_EQ(t.boxes.shown.size(), 1u);
        EXPECT_EQ(t.boxes.shown[0].text, ziqiao::kConvertedText);
        EXPECT_EQ(ReadFile(out),
                  ziqiao::testing::ReferenceRun(t.app.GetBig5ToGbTable(), source, true));
        EXPECT_EQ(shell.opened, std::vector<ByteString>{out});
        std::set<ByteString> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.insert(entry.path().filename().native());
        EXPECT_EQ(names, std::set<ByteString>{name}) << "nothing was run";
    }
}

// The bytes of the file a URL names, as the desktop's launcher reads it.
ByteString PathOfUrl(const QUrl& url) {
    const QByteArray encoded = url.toEncoded();
    const QByteArray prefix = QByteArrayLiteral("file://");
    if (!encoded.startsWith(prefix)) return "not a file URL: " + encoded.toStdString();
    return QByteArray::fromPercentEncoding(encoded.mid(prefix.size())).toStdString();
}

// "查看" hands the desktop a file URL; it must name the file itself, so
// its path must be the bytes of the name, percent-encoded.
void ExpectUrlNamesTheFile(bool utf8) {
    for (const ByteString& name : Names()) {
        if (IsUtf8(name) != utf8) continue;
        const ByteString path = "/data/" + name;
        EXPECT_EQ(PathOfUrl(ziqiao::LocalFileUrl(path)), path) << Shown(name);
    }
}

TEST(HostileNamesDesktop, ViewUrlNamesTheFileByItsBytes) { ExpectUrlNamesTheFile(true); }

TEST(HostileNamesDesktop, ViewUrlNamesTheFileByItsBytesNotUtf8) { ExpectUrlNamesTheFile(false); }

// Qt's own dialog, as a user works it: in a folder that holds only the
// file, its entry clicked and the dialog accepted. The path it gives back
// must be the bytes of the name.
void ExpectDialogGivesBackTheClickedFile(bool utf8) {
    TestApp t;
    for (const ByteString& name : Names()) {
        if (IsUtf8(name) != utf8) continue;
        SCOPED_TRACE(Shown(name));
        TempDir dir;
        const ByteString path = dir / name;
        WriteFile(path, "x");
        const QString folder = QFile::decodeName(QByteArray::fromStdString(dir.path()));

        int step = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != QStringLiteral("fileDialog")) return;
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            if (view == nullptr || view->model() == nullptr) return;
            if (step == 0) {
                dialog->setDirectory(folder);
                step = 1;
                return;
            }
            const QModelIndex root = view->rootIndex();
            if (view->model()->rowCount(root) != 1) {
                // Still listing the folder; a name it never lists cannot be chosen.
                if (++step > (utf8 ? 500 : 100)) static_cast<QDialog*>(dialog)->reject();
                return;
            }
            view->selectionModel()->setCurrentIndex(
                view->model()->index(0, 0, root),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            step = -1;
            static_cast<QDialog*>(dialog)->accept();
        });
        timer.start();
        ziqiao::QtFileDialog qt;
        ziqiao::FileDialogRequest request;
        request.open = true;
        request.filter = ziqiao::kFileFilter;
        request.selectedFilter = 1;  // 所有文件(*.*)
        const std::optional<ByteString> chosen = qt.Run(request);
        timer.stop();
        if (utf8) {
            EXPECT_EQ(step, -1) << "the dialog never listed the file";
            EXPECT_EQ(chosen.value_or("<not chosen>"), path);
        } else {
            // Qt cannot list such a name, so it cannot be chosen; what must
            // never happen is another file's name handed back in its place.
            EXPECT_TRUE(!chosen || *chosen == path) << Shown(chosen.value_or(""));
        }
    }
}

TEST(HostileNamesDesktop, RealFileDialogGivesBackTheFileTheUserClicked) {
    ExpectDialogGivesBackTheClickedFile(true);
}

// Qt's dialog leaves out of its listing every name that is not valid UTF-8
// (its directory iterator skips names it cannot decode), so such a file
// cannot be chosen through it; it must not come back as another name.
TEST(HostileNamesDesktop, RealFileDialogNeverGivesBackAnotherNameNotUtf8) {
    ExpectDialogGivesBackTheClickedFile(false);
}

}  // namespace
