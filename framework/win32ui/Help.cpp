#include "framework/win32ui/Help.h"

#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/win32ui/Shell.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
ByteString HelpPagePath(const ByteString& exePath) {
    // Only the last name's extension goes: a dot in a folder's name stays, and
    // so does a name's leading dot.
    const std::size_t name = exePath.find_last_of("\\/");
    const std::size_t dot = exePath.rfind('.');
    const bool hasExtension =
        dot != ByteString::npos && (name == ByteString::npos ? dot > 0 : dot > name + 1);
    return (hasExtension ? exePath.substr(0, dot) : exePath) + ".html";
}

void HtmlHelp::ShowHelp() {
    const CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        const ByteString page = HelpPagePath(app->m_pszExeName);
        if (GetFileAttributesW(Utf16(page).c_str()) != INVALID_FILE_ATTRIBUTES && ShellOpen(page))
            return;
    }
    AfxMessageBox(kHelpFailedText);
}

}  // namespace ziqiao
