/*
 * Shows help through the installed service, or a failure message when there is none. HtmlHelp
 * looks for a page beside the executable first, then in the installed data folder, and hands the
 * first one found to ShellOpen.
 */
#include "platform/qt/Help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "platform/qt/Shell.h"

namespace ziqiao {
namespace {

HelpService* g_service = nullptr;

QString Decode(const ByteString& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

ByteString Encode(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

// The service is not owned: it must be replaced here before it is destroyed.
HelpService* SetHelpService(HelpService* service) {
    HelpService* previous = g_service;
    g_service = service;
    return previous;
}

void ShowHelp() {
    if (g_service != nullptr)
        g_service->ShowHelp();
    else
        AfxMessageBox(kHelpFailedText);
}

std::vector<ByteString> HelpPageCandidates(const ByteString& exePath,
                                           const ByteString& dataFromBin) {
    const QFileInfo exe(Decode(exePath));
    // Only the last suffix goes: "a.b.exe" looks for "a.b.html".
    const QString beside = exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".html"));
    // From /usr/bin, "../share" gives /usr/share/ziqiao/ziqiao.html.
    const QString installed = QDir::cleanPath(
        exe.dir().filePath(Decode(dataFromBin) + QStringLiteral("/ziqiao/ziqiao.html")));
    return {Encode(beside), Encode(installed)};
}

void HtmlHelp::ShowHelp() {
    const CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        for (const ByteString& page : HelpPageCandidates(app->m_pszExeName, m_dataFromBin)) {
            if (!QFileInfo::exists(Decode(page))) continue;
            if (ShellOpen(page)) return;
            // A page that exists but will not open ends the search with the message; the next
            // candidate is not tried.
            break;
        }
    }
    AfxMessageBox(kHelpFailedText);
}

}  // namespace ziqiao
