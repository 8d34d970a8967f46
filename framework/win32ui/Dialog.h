#pragma once

#include <cstdint>
#include <vector>

#include "framework/CommandMap.h"
#include "framework/DialogTemplate.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/WinNames.h"
#include "platform/ByteString.h"

class CDialog;

// The help command, with the framework's value.
inline constexpr int ID_HELP = 0xE146;

namespace ziqiao {

// What the window's code holds of an icon and of an owner window, whichever
// the backend.
using IconHandle = HICON;
using WindowHandle = HWND;

// The template as the system's dialog manager reads it: a DLGTEMPLATEEX
// with its items, each item on a 4-byte boundary from the start.
std::vector<WORD> BuildDialogTemplateEx(const DialogTemplate& tmpl);

// The predefined window class of a control, as its template ordinal.
WORD ControlClassAtom(ControlClass controlClass);

// Icon resource `id` of the executable, at the system's standard icon size.
HICON LoadIconResource(int id);

// The window that a modal window opened now belongs to: the thread's
// active window, or null.
HWND ActiveOwner();

// The busy cursor's count (see WaitCursor.h): the dialogs show it while
// one is up.
void BeginWaitCursor();
void EndWaitCursor();
bool WaitCursorShown();

}  // namespace ziqiao

// A window's system menu: the system's own. Its entries send WM_SYSCOMMAND,
// which reaches the window's system-command handler.
class CMenu {
public:
    explicit CMenu(HMENU menu) : m_hMenu(menu) {}
    // (<windows.h> makes this AppendMenuW or AppendMenuA by its macro, the
    // same everywhere it is named.)
    void AppendMenu(unsigned flags, unsigned id = 0, const ByteString& text = {});
    HMENU GetSafeHmenu() const { return m_hMenu; }

private:
    HMENU m_hMenu;
};

// Data exchange runs one way in this program: from the members into the
// controls. Nothing reads the controls back; the members are the state.
class CDataExchange {
public:
    explicit CDataExchange(CDialog& dialog) : m_pDlgWnd(&dialog) {}
    CDialog* m_pDlgWnd;
};

// A path (UTF-8) into an edit; the edit shows its beginning.
void DDX_Text(CDataExchange& dx, int id, const ByteString& value);
// Checks the radio button numbered `value` in the group that starts at
// `firstId`, counting only radio buttons; every other one is cleared.
void DDX_Radio(CDataExchange& dx, int firstId, int value);

// A modal dialog built in memory from its template and run by the system's
// dialog manager. Commands from the controls go through the class's event
// table (OnCmdMsg) and then the base's, each through ziqiao::DispatchCommand,
// so a failure escaping a handler reaches the application's report and the
// window stays open.
class CDialog : public CModalWindow {
public:
    explicit CDialog(const ziqiao::DialogTemplate& tmpl, HWND parent = nullptr);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Initialises, centres and runs the dialog; returns what EndDialog was given.
    int DoModal() override;
    void EndDialog(int result);

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const;
    const ziqiao::DialogTemplate& Template() const { return m_template; }

    // Writes the bound members into the controls (DoDataExchange).
    void UpdateData();

    // The window's system menu; null for a template without WS_SYSMENU or
    // before the window exists. `revert` restores the system's default.
    CMenu* GetSystemMenu(bool revert);

    void SetIcon(HICON icon, bool bigIcon);
    HICON GetIcon(bool bigIcon) const { return bigIcon ? m_bigIcon : m_smallIcon; }

    // Sends a command as a control does, and a system command as the
    // system menu does: through the event tables and the dispatch.
    void SendCommand(int id);
    void SendSysCommand(unsigned nID);

    // The dialog running now, innermost; null when none is.
    static CDialog* Running();

protected:
    // Runs the data exchange; true lets the focus go to the first tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx);
    virtual void OnOK();
    virtual void OnCancel();
    // Anything not handled here is left to the system (move, close).
    virtual void OnSysCommand(unsigned nID, long lParam);
    // The event table: a class routes its own commands and then calls its base's.
    virtual bool OnCmdMsg(int id);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CentreWindow();

    const ziqiao::DialogTemplate& m_template;
    HWND m_hWnd = nullptr;
    HWND m_hWndParent;
    CMenu m_systemMenu{nullptr};
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_leftToSystem = false;
    CDialog* m_outer = nullptr;  // the dialog that ran when this one started
};
