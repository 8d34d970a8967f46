#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QStringList>

#include "framework/FileDialog.h"
#include "framework/WinNames.h"
#include "platform/ByteString.h"

class QFileDialog;

// The file dialog flags (OFN_*) are the platform's; the window asks for none.

namespace ziqiao {

struct FileFilter {
    QString name;
    QStringList patterns;
};

// The framework's filter text: display names and patterns separated by
// "|", the list ended by "||" (or by the end of the text); several patterns
// of one entry separated by ";". The text is UTF-8, in which no byte of a
// multi-byte character can be "|", so a byte scan is a character scan.
std::vector<FileFilter> ParseFileFilter(std::string_view text);

// The filters as Qt's name filters. "*.*" means every file, as on the
// platform the text comes from, not only names with a dot.
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// Qt's own file dialog, the same on every desktop: an open dialog that
// accepts a name that does not exist, a save dialog that adds the default
// extension to a name typed without one and replaces a file without asking,
// and paths of any length. It keeps no state between runs.
class QtFileDialog final : public FileDialogService {
public:
    std::optional<ByteString> Run(const FileDialogRequest& request) override;
};

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

}  // namespace ziqiao
