/*
 * Keeps the one installed file dialog service, which this code does not own, and fills a request
 * from the wrapper's arguments.
 */
#include "framework/FileDialog.h"

#include <utility>

namespace ziqiao {
namespace {
FileDialogService* g_service = nullptr;
}  // namespace

FileDialogService* SetFileDialogService(FileDialogService* service) {
    return std::exchange(g_service, service);
}

FileDialogService* InstalledFileDialogService() { return g_service; }

}  // namespace ziqiao

CFileDialog::CFileDialog(bool openFileDialog, const char* defExt, const char* fileName,
                         unsigned flags, const char* filter, ziqiao::WindowHandle parent) {
    m_request.open = openFileDialog;
    m_request.flags = flags;
    // Null arguments become empty text, which here means no extension. The initial folder and
    // selected filter keep the request's defaults.
    m_request.defaultExtension = defExt != nullptr ? defExt : "";
    m_request.initialName = fileName != nullptr ? fileName : "";
    m_request.filter = filter != nullptr ? filter : "";
    m_request.owner = parent;
}
