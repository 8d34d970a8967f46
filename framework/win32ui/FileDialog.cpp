/*
 * Asks the user for a file name through the system's open or save dialog. CurrentFileDialogService
 * picks the service, an installed one before the system's. Run turns the UTF-8 request into
 * UTF-16, shows the dialog and gives the chosen path back in UTF-8, or no value when there is
 * none.
 */
#include "framework/win32ui/FileDialog.h"

#include <commdlg.h>

#include <vector>

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {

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
    // The closing bars are gone by now, so both NULs go on here: "Text|*.txt||" ends as Text, NUL,
    // *.txt, NUL, NUL.
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

FileDialogService& CurrentFileDialogService() {
    static SystemFileDialog system;
    FileDialogService* installed = InstalledFileDialogService();
    return installed != nullptr ? *installed : system;
}

std::optional<ByteString> SystemFileDialog::Run(const FileDialogRequest& request) {
    std::vector<wchar_t> path(kPathBufferSize, L'\0');
    const std::wstring initial = Utf16(request.initialName);
    // The dialog reads its first name from this buffer and writes the choice back into it. A name
    // that leaves no room for the closing NUL is dropped whole, not cut.
    if (initial.size() < path.size()) initial.copy(path.data(), initial.size());
    const std::wstring extension = Utf16(request.defaultExtension);
    const std::wstring folder = Utf16(request.initialFolder);
    const std::wstring filter = CommonDialogFilter(request.filter);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.owner != nullptr ? request.owner : ActiveOwner();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.selectedFilter + 1);  // counted from 1
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = request.flags | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    const BOOL chosen = request.open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    // Cancelling and a failed call both return zero and look the same to the caller.
    if (!chosen) return std::nullopt;
    return Utf8(path.data());
}

}  // namespace ziqiao
