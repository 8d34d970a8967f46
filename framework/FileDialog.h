#pragma once

#include <optional>

#include "framework/WinNames.h"
#include "framework/WindowHandles.h"
#include "platform/ByteString.h"

namespace ziqiao {

// What the window asks of an open or save dialog, whichever backend shows it.
struct FileDialogRequest {
    bool open = true;
    unsigned flags = 0;           // OFN_* of the caller
    ByteString defaultExtension;  // without the dot; empty for none
    ByteString initialName;
    ByteString initialFolder;  // empty: the platform's choice
    // The framework's filter text, UTF-8: display names and patterns
    // separated by "|", the list ended by "||" (or by the end of the text);
    // several patterns of one entry separated by ";".
    ByteString filter;
    int selectedFilter = 0;  // index into the filters
    WindowHandle owner = nullptr;
};

// Runs an open or save dialog: the chosen full path, or nothing for a cancel.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual std::optional<ByteString> Run(const FileDialogRequest& request) = 0;
};

// Installs `service` (null: the backend's own dialog) and returns the previous one.
FileDialogService* SetFileDialogService(FileDialogService* service);
FileDialogService* InstalledFileDialogService();
// The installed service, else the backend's own dialog; each backend has one.
FileDialogService& CurrentFileDialogService();

}  // namespace ziqiao

// The framework's file dialog wrapper, over the installed service.
class CFileDialog {
public:
    explicit CFileDialog(bool openFileDialog, const char* defExt = nullptr,
                         const char* fileName = nullptr, unsigned flags = 0,
                         const char* filter = nullptr, ziqiao::WindowHandle parent = nullptr);

    // IDOK with a chosen file, IDCANCEL otherwise. Inline: the service it
    // falls back on is the backend's, which the shared layer cannot name.
    int DoModal() {
        std::optional<ByteString> path = ziqiao::CurrentFileDialogService().Run(m_request);
        if (!path) return IDCANCEL;
        m_path = std::move(*path);
        return IDOK;
    }
    ByteString GetPathName() const { return m_path; }

    ziqiao::FileDialogRequest m_request;

private:
    ByteString m_path;
};
