#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/FileDialog.h"
#include "framework/WinNames.h"
#include "platform/ByteString.h"

namespace ziqiao {

// The framework's filter text ("name|patterns|...||", UTF-8) as the common
// dialogs take it: each "|" a NUL, the list ended by two. UTF-8 has no "|"
// inside a multi-byte character, so a byte scan is a character scan.
std::wstring CommonDialogFilter(std::string_view text);

// GetOpenFileNameW and GetSaveFileNameW, Explorer style, with the caller's
// flags only: an open dialog that accepts a name that does not exist, a
// save dialog that adds the default extension and replaces a file without
// asking. The working folder is left as it was, and paths may be long.
class SystemFileDialog final : public FileDialogService {
public:
    std::optional<ByteString> Run(const FileDialogRequest& request) override;
};

}  // namespace ziqiao
