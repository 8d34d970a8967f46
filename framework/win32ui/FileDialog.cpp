#include "framework/win32ui/FileDialog.h"

#include <commdlg.h>

#include <vector>

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {
FileDialogService* g_service = nullptr;

// Long paths (\\?\...) fit too.
constexpr std::size_t kPathBufferSize = 32768;
}  // namespace

std::wstring CommonDialogFilter(std::string_view text) {
    // A text without its closing "||" ends where it ends.
    while (!text.empty() && text.back() == '|') text.remove_suffix(1);
    if (text.empty()) return {};
    std::wstring filter = Utf16(text);
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

FileDialogService* SetFileDialogService(FileDialogService* service) {
    FileDialogService* previous = g_service;
    g_service = service;
    return previous;
}

FileDialogService& CurrentFileDialogService() {
    static SystemFileDialog system;
    return g_service != nullptr ? *g_service : system;
}

std::optional<ByteString> SystemFileDialog::Run(const FileDialogRequest& request) {
    std::vector<wchar_t> path(kPathBufferSize, L'\0');
    const std::wstring initial = Utf16(request.initialName);
    if (initial.size() < path.size()) initial.copy(path.data(), initial.size());
    const std::wstring extension = Utf16(request.defaultExtension);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.owner != nullptr ? request.owner : ActiveOwner();
    ofn.lpstrFilter = request.filter.empty() ? nullptr : request.filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.selectedFilter + 1);  // counted from 1
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = request.flags | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    const BOOL chosen = request.open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (!chosen) return std::nullopt;
    return Utf8(path.data());
}

}  // namespace ziqiao

CFileDialog::CFileDialog(bool openFileDialog, const char* defExt, const char* fileName,
                         unsigned flags, const char* filter, HWND parent) {
    m_request.open = openFileDialog;
    m_request.flags = flags;
    m_request.defaultExtension = defExt != nullptr ? defExt : "";
    m_request.initialName = fileName != nullptr ? fileName : "";
    if (filter != nullptr) m_request.filter = ziqiao::CommonDialogFilter(filter);
    m_request.owner = parent;
}

int CFileDialog::DoModal() {
    std::optional<ByteString> path = ziqiao::CurrentFileDialogService().Run(m_request);
    if (!path) return IDCANCEL;
    m_path = std::move(*path);
    return IDOK;
}
