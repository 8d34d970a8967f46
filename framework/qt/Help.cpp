/*
 * Finds the program's help page on disk and hands it to ShellOpen, with paths converted between
 * file-name bytes and Qt strings on the way. When the program object, the page or a handler is
 * lacking, a message box tells the user.
 */
#include "framework/qt/Help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/qt/Shell.h"

namespace ziqiao {
namespace {

QString Decode(const ByteString& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

ByteString Encode(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

std::vector<ByteString> HelpPageCandidates(const ByteString& exePath,
                                           const ByteString& dataFromBin) {
    const QFileInfo exe(Decode(exePath));
    const QString beside = exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".html"));
    const QString installed = QDir::cleanPath(
        exe.dir().filePath(Decode(dataFromBin) + QStringLiteral("/ziqiao/ziqiao.html")));
    // With /opt/bin/ziqiao and "../share" these are /opt/bin/ziqiao.html and
    // /opt/share/ziqiao/ziqiao.html.
    return {Encode(beside), Encode(installed)};
}

void HtmlHelp::ShowHelp() {
    const CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        for (const ByteString& page : HelpPageCandidates(app->m_pszExeName, m_dataFromBin)) {
            if (!QFileInfo::exists(Decode(page))) continue;
            if (ShellOpen(page)) return;
            // A page that exists but fails to open ends the search.
            break;
        }
    }
    AfxMessageBox(kHelpFailedText);
}

}  // namespace ziqiao
