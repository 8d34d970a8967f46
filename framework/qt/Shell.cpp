#include "framework/qt/Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace ziqiao {

bool ShellOpen(const ByteString& path) {
    if (ShellService* installed = InstalledShellService()) return installed->Open(path);
    DesktopShell desktop;
    return desktop.Open(path);
}

QUrl LocalFileUrl(const ByteString& path) {
    // Absolute, so that a name such as "-x" cannot pass for anything but a
    // file; and built from the bytes, percent-encoded, since decoding the
    // name as text first would turn bytes that are not UTF-8 into U+FFFD
    // and the URL would name another file.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).native();
    const std::string& bytes = ec ? path : absolute;
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + raw.toPercentEncoding("/"),
                             QUrl::StrictMode);
}

bool DesktopShell::Open(const ByteString& path) {
    return QDesktopServices::openUrl(LocalFileUrl(path));
}

}  // namespace ziqiao
