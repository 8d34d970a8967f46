#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/WinNames.h"
#include "platform/ByteString.h"

namespace ziqiao {

// The framework's filter text ("name|patterns|...||", UTF-8) as the common
// dialogs take it: each "|" a NUL, the list ended by two. UTF-8 has no "|"
// inside a multi-byte character, so a byte scan is a character scan.
std::wstring CommonDialogFilter(std::string_view text);

struct FileDialogRequest {
    bool open = true;
    unsigned flags = 0;           // OFN_* of the caller
    ByteString defaultExtension;  // without the dot; empty for none
    ByteString initialName;
    std::wstring filter;     // as CommonDialogFilter makes it
    int selectedFilter = 0;  // index into the filters
    HWND owner = nullptr;
};

// Runs an open or save dialog: the chosen full path, or nothing for a cancel.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual std::optional<ByteString> Run(const FileDialogRequest& request) = 0;
};

// Installs `service` (null: the system's) and returns the previous one.
FileDialogService* SetFileDialogService(FileDialogService* service);
FileDialogService& CurrentFileDialogService();

// GetOpenFileNameW and GetSaveFileNameW, Explorer style, with the caller's
// flags only: an open dialog that accepts a name that does not exist, a
// save dialog that adds the default extension and replaces a file without
// asking. The working folder is left as it was, and paths may be long.
class SystemFileDialog final : public FileDialogService {
public:
    std::optional<ByteString> Run(const FileDialogRequest& request) override;
};

}  // namespace ziqiao

// The framework's file dialog wrapper, over the installed service.
class CFileDialog {
public:
    explicit CFileDialog(bool openFileDialog, const char* defExt = nullptr,
                         const char* fileName = nullptr, unsigned flags = 0,
                         const char* filter = nullptr, HWND parent = nullptr);

    // IDOK with a chosen file, IDCANCEL otherwise.
    int DoModal();
    ByteString GetPathName() const { return m_path; }

    ziqiao::FileDialogRequest m_request;

private:
    ByteString m_path;
};
