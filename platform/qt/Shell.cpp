#include "Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

namespace ziqiao {
namespace {
ShellService* g_service = nullptr;
}

ShellService* SetShellService(ShellService* service) {
    ShellService* previous = g_service;
    g_service = service;
    return previous;
}

bool ShellOpen(const ByteString& path) {
    if (g_service != nullptr) return g_service->Open(path);
    DesktopShell desktop;
    return desktop.Open(path);
}

QUrl LocalFileUrl(const ByteString& path) {
    const QString name =
        QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    // Absolute, so that a name such as "-x" cannot pass for anything but a file.
    return QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
}

bool DesktopShell::Open(const ByteString& path) {
    return QDesktopServices::openUrl(LocalFileUrl(path));
}

}  // namespace ziqiao
