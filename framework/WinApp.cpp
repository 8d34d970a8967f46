#include "framework/WinApp.h"

#include <new>

#include "framework/MessageBox.h"
#include "platform/FileAttributes.h"

namespace {
CWinApp* g_currentApp = nullptr;
}

CWinApp::CWinApp() { g_currentApp = this; }

CWinApp::~CWinApp() {
    if (g_currentApp == this) g_currentApp = nullptr;
}

CWinApp* AfxGetApp() { return g_currentApp; }

int AfxMessageBox(const ByteString& text, unsigned type, unsigned /*helpContext*/) {
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    return ziqiao::ShowMessageBox({text, ziqiao::ApplicationTitle(), type});
}

void CWinApp::ProcessWndProcException(const CException& e, bool fromMenuCommand) {
    if (dynamic_cast<const CUserException*>(&e) != nullptr) return;
    ByteString text;
    if (!e.GetErrorMessage(text) || text.empty())
        text = fromMenuCommand ? "命令失败。" : "内部应用程序出错。";
    const bool memory = dynamic_cast<const CMemoryException*>(&e) != nullptr;
    const unsigned type =
        memory ? (MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) : (MB_OK | MB_ICONSTOP);
    ziqiao::ShowMessageBox({text, ziqiao::ApplicationTitle(), type});
}

namespace ziqiao {

ByteString TitleFromExecutablePath(const ByteString& exePath) {
    const auto slash = LastSeparator(exePath);
    ByteString name = slash == ByteString::npos ? exePath : exePath.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != ByteString::npos && dot != 0) name.resize(dot);
    return name;
}

ByteString ApplicationTitle() {
    const CWinApp* app = AfxGetApp();
    return app != nullptr && !app->m_pszAppName.empty() ? app->m_pszAppName : ByteString("ziqiao");
}

int RunApplication(CWinApp& app, const ByteString& exePath, HINSTANCE resources) {
    app.m_pszExeName = exePath;
    app.m_pszAppName = TitleFromExecutablePath(exePath);
    ByteString help = exePath;
    const auto slash = LastSeparator(help);
    const auto dot = help.find_last_of('.');
    if (dot != ByteString::npos && (slash == ByteString::npos || dot > slash + 1)) help.resize(dot);
    app.m_pszHelpFilePath = help + ".HLP";
    app.m_hInstance = resources;
    app.InitInstance();  // false: there is no message loop of the application's own
    return app.ExitInstance();
}

void DispatchCommand(const std::function<void()>& handler, bool fromMenuCommand) {
    CWinApp* app = AfxGetApp();
    try {
        handler();
    } catch (const CException& e) {
        if (app != nullptr) app->ProcessWndProcException(e, fromMenuCommand);
    } catch (const std::bad_alloc&) {
        if (app != nullptr) app->ProcessWndProcException(CMemoryException(), fromMenuCommand);
    }
}

}  // namespace ziqiao
