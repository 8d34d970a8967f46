#include "framework/qt/FileDialog.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QSettings>

#include "framework/MessageBox.h"
#include "framework/qt/Dialog.h"

namespace ziqiao {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's file dialog writes its history and last folder to the user's
// settings as it closes. This program keeps nothing: user-scope settings go
// to a folder that cannot exist, so nothing is read and every write fails.
void KeepNoSettings() {
    static const bool done = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)done;
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view text) {
    std::vector<FileFilter> filters;
    for (;;) {
        const std::size_t nameEnd = text.find('|');
        if (nameEnd == 0 || nameEnd == std::string_view::npos) break;  // "||" or the end
        const std::string_view name = text.substr(0, nameEnd);
        text.remove_prefix(nameEnd + 1);
        std::size_t patternEnd = text.find('|');
        if (patternEnd == std::string_view::npos) patternEnd = text.size();
        if (patternEnd == 0) break;  // a name without patterns ends the list
        QStringList patterns;
        for (const QString& pattern :
             FromUtf8(text.substr(0, patternEnd)).split(QLatin1Char(';'))) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty()) patterns << trimmed;
        }
        filters.push_back({FromUtf8(name), patterns});
        text.remove_prefix(std::min(patternEnd + 1, text.size()));
    }
    return filters;
}

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList result;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const QString& pattern : filter.patterns)
            patterns << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
        // Qt reads the patterns from the last parentheses; the dialog hides
        // them (HideNameFilterDetails), so the user sees the name as written.
        result << filter.name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

FileDialogService& CurrentFileDialogService() {
    static QtFileDialog qt;
    FileDialogService* installed = InstalledFileDialogService();
    return installed != nullptr ? *installed : qt;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    // Qt's own dialog behaves the same under every desktop; the desktops'
    // dialogs differ in whether they ask before replacing a file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) != 0
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.flags & OFN_OVERWRITEPROMPT) == 0);
    dialog.setDefaultSuffix(FromUtf8(request.defaultExtension));
    const QStringList filters = QtNameFilters(ParseFileFilter(request.filter));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(request.selectedFilter, filters.first()));
    }
    if (!request.initialFolder.empty())
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(request.initialFolder)));
    if (!request.initialName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.initialName)));
}

std::optional<ByteString> QtFileDialog::Run(const FileDialogRequest& request) {
    KeepNoSettings();
    QFileDialog dialog(request.owner != nullptr ? request.owner : ActiveOwner());
    dialog.setObjectName(QStringLiteral("fileDialog"));
    ConfigureFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return QFile::encodeName(files.first()).toStdString();
}

}  // namespace ziqiao
