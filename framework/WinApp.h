#pragma once

#include <functional>

#include "framework/WinNames.h"
#include "platform/ByteString.h"
#include "platform/Exceptions.h"
#include "platform/ExecutablePath.h"
#include "platform/Resources.h"

// The base of the application object. Exactly one is current: the last one
// constructed; it is how the rest of the program reaches the application.
class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up; false means no message loop of the application's own runs.
    virtual bool InitInstance() { return false; }
    // Its result becomes the process exit code.
    virtual int ExitInstance() { return 0; }

    // The report of a failure that escaped an event handler: memory
    // exhaustion with its text and the exclamation icon, system-modal; a
    // user abort silently; anything else with its text and the stop icon.
    // A failure without text: "命令失败。" for a menu or accelerator command,
    // "内部应用程序出错。" otherwise.
    virtual void ProcessWndProcException(const CException& e, bool fromMenuCommand = false);

    ByteString m_pszAppName;       // the application title
    ByteString m_pszExeName;       // the executable's path
    ByteString m_pszHelpFilePath;  // the executable's path with ".HLP" for its extension
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();

// The framework's message box: the application title as caption, and the
// exclamation icon when `type` names none.
int AfxMessageBox(const ByteString& text, unsigned type = MB_OK, unsigned helpContext = 0);

namespace ziqiao {

// The executable's file name without its extension.
ByteString TitleFromExecutablePath(const ByteString& exePath);
// The current application's title, or "ziqiao" before one exists.
ByteString ApplicationTitle();

// The framework's entry: records the executable path and resources, derives
// the title and the help-file path, runs InitInstance and ExitInstance, and
// returns the exit code. The command line is not read.
int RunApplication(CWinApp& app, const ByteString& exePath, HINSTANCE resources);

// Runs an event handler the way the framework's message dispatch does: a
// CException, or std::bad_alloc, that escapes it goes to the current
// application's exception report and the handler counts as done.
void DispatchCommand(const std::function<void()>& handler, bool fromMenuCommand = false);

}  // namespace ziqiao

namespace ziqiao {

// A window that runs modally: the main window that start-up runs.
class ModalWindow {
public:
    virtual ~ModalWindow() = default;
    virtual int DoModal() = 0;
};

}  // namespace ziqiao
