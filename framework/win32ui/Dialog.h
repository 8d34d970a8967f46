#pragma once

#include <cstdint>
#include <vector>

#include "framework/CommandMap.h"
#include "framework/Dialog.h"
#include "framework/DialogTemplate.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/WinNames.h"
#include "framework/WindowHandles.h"
#include "platform/ByteString.h"

namespace ziqiao {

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

// The dialog on the Win32 API: built in memory from its template and run
// by the system's dialog manager.
class CDialog : public ziqiao::DialogBase {
public:
    explicit CDialog(const ziqiao::DialogTemplate& tmpl, HWND parent = nullptr);
    ~CDialog() override;

    // Initialises, centres and runs the dialog; returns what EndDialog was given.
    int DoModal() override;
    void EndDialog(int result) override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const;
    void SetAccessibleName(int id, const ByteString& name) override;
    void EnableDlgItem(int id, bool enable) override;

    // The window's system menu; null for a template without WS_SYSMENU or
    // before the window exists. `revert` restores the system's default.
    CMenu* GetSystemMenu(bool revert);

    void DragAcceptFiles(bool accept) override;

    void SetIcon(HICON icon, bool bigIcon);
    HICON GetIcon(bool bigIcon) const { return bigIcon ? m_bigIcon : m_smallIcon; }

    // The dialog running now, innermost; null when none is.
    static CDialog* Running();

protected:
    // Anything not handled here is left to the system (move, close).
    void OnSysCommand(unsigned nID, long lParam) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CentreWindow();

    HWND m_hWnd = nullptr;
    HWND m_hWndParent;
    CMenu m_systemMenu{nullptr};
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_leftToSystem = false;
    CDialog* m_outer = nullptr;  // the dialog that ran when this one started
};
