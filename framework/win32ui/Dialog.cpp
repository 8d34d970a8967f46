/*
 * Runs dialogs described by a DialogTemplate on the Windows dialog manager. DoModal builds the
 * binary template in memory and enters the system's modal loop; DialogProc ties the window to its
 * CDialog at WM_INITDIALOG, and HandleMessage turns later messages into commands and handler
 * calls. Nested dialogs share the chain of running dialogs, one help key hook and the wait cursor
 * count, all plain globals without locks, so they belong to a single thread. m_hWnd is set from
 * WM_INITDIALOG until DoModal returns, and the control helpers do nothing while it is null.
 */
#include "framework/win32ui/Dialog.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>

#include <string>

#include "framework/win32ui/Help.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {

// The modal runs in progress, innermost last (a chain through m_outer).
CDialog* g_running = nullptr;
// A count, not a flag, so that nested waits keep the cursor until the outermost one ends.
int g_waitCursors = 0;

// F1 reaches no window in a dialog's loop: the dialog manager hands every
// message to this filter first, so the help key is caught here.
HHOOK g_helpKeyFilter = nullptr;

// Returning 1 tells the dialog manager that the message is dealt with. GetKeyState is negative
// while a key is down, so F1 with Shift, Ctrl or Alt passes on.
LRESULT CALLBACK HelpKeyFilter(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 &&
        GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        if (CDialog* dialog = CDialog::Running()) {
            // The key goes to the focused control, so its top-level window is what is compared
            // with the running dialog.
            const HWND top = GetAncestor(msg->hwnd, GA_ROOT);
            if (top == dialog->GetSafeHwnd()) {
                dialog->SendCommand(ID_HELP);
                return 1;
            }
        }
    }
    return CallNextHookEx(g_helpKeyFilter, code, wParam, lParam);
}

void StartWindowSystem() {
    static const bool started = [] {
        // The manifest asks for the version 6 controls, which draw the dialogs.
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&init);
        return true;
    }();
    (void)started;
}

bool IsRadioButton(const ControlTemplate& c) {
    // The button type is a number within BS_TYPEMASK, so it is compared whole and not tested bit
    // by bit.
    return c.controlClass == ControlClass::Button &&
           (c.style & BS_TYPEMASK) == static_cast<std::uint32_t>(BS_AUTORADIOBUTTON);
}

}  // namespace

// The ordinals by which a dialog template names the system's predefined control classes; the
// template puts 0xFFFF before them.
WORD ControlClassAtom(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return 0x0080;
        case ControlClass::Edit:
            return 0x0081;
        case ControlClass::Static:
            return 0x0082;
    }
    return 0x0082;
}

// Writes the extended dialog template as a run of 16-bit words. The dialog manager reads it by
// position, so each field must appear in exactly this order and width.
std::vector<WORD> BuildDialogTemplateEx(const DialogTemplate& tmpl) {
    std::vector<WORD> out;
    const auto word = [&out](unsigned value) { out.push_back(static_cast<WORD>(value)); };
    // Low word first: 0x00010002 becomes 0x0002, 0x0001.
    const auto dword = [&word](std::uint32_t value) {
        word(value & 0xFFFFu);
        word(value >> 16);
    };
    // Null is written like an empty text, as a lone terminator.
    const auto text = [&out](const char* utf8) {
        const std::wstring wide = Utf16(utf8 != nullptr ? utf8 : "");
        out.insert(out.end(), wide.begin(), wide.end());
        out.push_back(0);
    };
    // Coordinates are signed 16-bit fields: -1 is stored as 0xFFFF.
    const auto coordinates = [&word](int x, int y, int cx, int cy) {
        for (const int v : {x, y, cx, cy}) word(static_cast<unsigned>(static_cast<WORD>(v)));
    };

    word(1);       // dlgVer
    word(0xFFFF);  // signature: the extended template
    dword(0);      // helpID
    dword(tmpl.exStyle);
    dword(tmpl.style);
    // Must equal the number of items written below, since the reader relies on it.
    word(static_cast<unsigned>(tmpl.controls.size()));
    coordinates(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
    word(0);  // no menu
    word(0);  // the dialog class
    text(tmpl.caption);
    // The reader expects the font fields exactly when DS_SETFONT is set; otherwise they would be
    // taken for the first item.
    if ((tmpl.style & DS_SETFONT) != 0) {
        word(static_cast<unsigned>(tmpl.fontPointSize));
        word(0);                     // weight: as the face has it
        word(DEFAULT_CHARSET << 8);  // not italic; the charset byte
        text(tmpl.fontFace);
    }
    for (const ControlTemplate& c : tmpl.controls) {
        // Two words make a DWORD, so an odd count, say 27, gets one word of padding to 28.
        if (out.size() % 2 != 0) word(0);  // each item starts on a DWORD
        dword(0);                          // helpID
        dword(0);                          // exStyle
        dword(c.style | WS_CHILD | WS_VISIBLE);
        coordinates(c.x, c.y, c.cx, c.cy);
        dword(static_cast<std::uint32_t>(c.id));
        // Marks the next word as a class ordinal instead of the first letter of a class name.
        word(0xFFFF);
        word(ControlClassAtom(c.controlClass));
        if (c.controlClass == ControlClass::Static &&
            (c.style & SS_TYPEMASK) == static_cast<std::uint32_t>(SS_ICON)) {
            word(0xFFFF);  // the icon resource, by ordinal
            word(static_cast<unsigned>(c.iconId));
        } else {
            text(c.text);
        }
        word(0);  // no creation data
    }
    return out;
}

// LR_SHARED leaves the icon with the system, so callers must not destroy it. With LR_DEFAULTSIZE
// the zero sizes mean the system's icon size.
HICON LoadIconResource(int id) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                         IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HWND ActiveOwner() { return GetActiveWindow(); }

bool WaitCursorShown() { return g_waitCursors > 0; }

// Each call needs a matching EndWaitCursor, or the wait cursor stays.
void BeginWaitCursor() { ++g_waitCursors; }
void EndWaitCursor() { --g_waitCursors; }

}  // namespace ziqiao

using ziqiao::Utf16;

void CMenu::AppendMenu(unsigned flags, unsigned id, const ByteString& text) {
    if ((flags & MF_SEPARATOR) != 0) {
        AppendMenuW(m_hMenu, flags, id, nullptr);
        return;
    }
    const std::wstring wide = Utf16(text);
    AppendMenuW(m_hMenu, flags, id, wide.c_str());
}

// Fills the edit and puts the caret at the start, so that a long text shows its beginning. A
// control that does not exist is skipped.
void DDX_Text(CDataExchange& dx, int id, const ByteString& value) {
    const HWND edit = static_cast<CDialog*>(dx.m_pDlgWnd)->GetDlgItem(id);
    if (edit == nullptr) return;
    SetWindowTextW(edit, Utf16(value).c_str());
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// Checks the radio button at index value within the group that begins at firstId, and unchecks the
// others. With value 1, the second radio button is checked; with -1, none is.
void DDX_Radio(CDataExchange& dx, int firstId, int value) {
    const auto& controls = dx.m_pDlgWnd->Template().controls;
    auto it = controls.begin();
    while (it != controls.end() && it->id != firstId) ++it;
    if (it == controls.end()) return;
    int number = 0;
    // The first control usually carries WS_GROUP itself, so the test applies from the second one
    // on.
    for (auto c = it; c != controls.end() && (c == it || (c->style & WS_GROUP) == 0); ++c) {
        if (!ziqiao::IsRadioButton(*c)) continue;
        const HWND radio = static_cast<CDialog*>(dx.m_pDlgWnd)->GetDlgItem(c->id);
        if (radio != nullptr)
            SendMessageW(radio, BM_SETCHECK, number == value ? BST_CHECKED : BST_UNCHECKED, 0);
        // Counted even when the control has no window, so indexes follow the template.
        ++number;
    }
}

CDialog::CDialog(const ziqiao::DialogTemplate& tmpl, HWND parent)
    : ziqiao::DialogBase(tmpl), m_hWndParent(parent) {}

CDialog::~CDialog() = default;

CDialog* CDialog::Running() { return ziqiao::g_running; }

// Returns what EndDialog was given, or the system's failure value when the dialog could not be
// created. The template words stay alive in bytes for the whole call.
int CDialog::DoModal() {
    ziqiao::StartWindowSystem();
    const std::vector<WORD> bytes = ziqiao::BuildDialogTemplateEx(m_template);
    // No owner given: the window that is active now owns this one.
    const HWND owner = m_hWndParent != nullptr ? m_hWndParent : ziqiao::ActiveOwner();

    m_outer = ziqiao::g_running;
    ziqiao::g_running = this;
    // The hook covers the thread, so a nested dialog uses the one already set and leaves its
    // removal to the outer run.
    const bool outermost = ziqiao::g_helpKeyFilter == nullptr;
    if (outermost)
        ziqiao::g_helpKeyFilter =
            SetWindowsHookExW(WH_MSGFILTER, ziqiao::HelpKeyFilter, nullptr, GetCurrentThreadId());
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
        &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (outermost && ziqiao::g_helpKeyFilter != nullptr) {
        UnhookWindowsHookEx(ziqiao::g_helpKeyFilter);
        ziqiao::g_helpKeyFilter = nullptr;
    }
    // The outer dialog receives the help key again.
    ziqiao::g_running = m_outer;
    // The window is destroyed by now; a kept handle could later name another window.
    m_hWnd = nullptr;
    m_systemMenu = CMenu(nullptr);
    return static_cast<int>(result);
}

void CDialog::EndDialog(int result) {
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

HWND CDialog::GetDlgItem(int id) const {
    return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
}

namespace {
// Our own copies: the import libraries' ones come in objects that clash.
constexpr GUID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kAccName = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
}  // namespace

void CDialog::EnableDlgItem(int id, bool enable) {
    if (const HWND control = GetDlgItem(id)) EnableWindow(control, enable ? TRUE : FALSE);
}

void CDialog::SetAccessibleName(int id, const ByteString& name) {
    const HWND control = GetDlgItem(id);
    if (control == nullptr) return;
    // The system's annotation of a control's name: what a screen reader
    // reads for it instead of its text.
    // The annotation is kept with the window: COM is needed only meanwhile.
    const bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   kIAccPropServices, reinterpret_cast<void**>(&services)))) {
        const std::wstring text = ziqiao::Utf16(name);
        services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kAccName,
                                 text.c_str());
        services->Release();
    }
    // Only a successful CoInitializeEx, which includes COM being already started in this mode, has
    // to be balanced.
    if (started) CoUninitialize();
}

// Reaching this base handler marks the command as unhandled, and HandleMessage then leaves it to
// the system. An override that does not call it swallows the command.
void CDialog::OnSysCommand(unsigned /*nID*/, long /*lParam*/) { m_leftToSystem = true; }

CMenu* CDialog::GetSystemMenu(bool revert) {
    if ((m_template.style & WS_SYSMENU) == 0 || m_hWnd == nullptr) return nullptr;
    // Reverting gives back no menu: the system's default is the one kept.
    const HMENU menu = ::GetSystemMenu(m_hWnd, revert ? TRUE : FALSE);
    // After a revert the menu is fetched again, because the reverting call returns no handle.
    m_systemMenu = CMenu(revert ? ::GetSystemMenu(m_hWnd, FALSE) : menu);
    return m_systemMenu.GetSafeHmenu() != nullptr ? &m_systemMenu : nullptr;
}

void CDialog::DragAcceptFiles(bool accept) {
    if (m_hWnd != nullptr) ::DragAcceptFiles(m_hWnd, accept ? TRUE : FALSE);
}

void CDialog::SetIcon(HICON icon, bool bigIcon) {
    (bigIcon ? m_bigIcon : m_smallIcon) = icon;
    if (m_hWnd != nullptr)
        SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                     reinterpret_cast<LPARAM>(icon));
}

// DoModal passes the object through lParam. Messages that arrive before WM_INITDIALOG, such as
// WM_SETFONT, find no object and get the default handling.
INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        dialog->m_hWnd = hwnd;
    }
    return dialog != nullptr ? dialog->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            bool focusFirst = true;
            ziqiao::DispatchCommand([this, &focusFirst] { focusFirst = OnInitDialog(); });
            // Comes after OnInitDialog, so a size changed there is the one that is centred.
            CentreWindow();
            // TRUE: the dialog manager gives the focus to the first tab stop.
            return focusFirst ? TRUE : FALSE;
        }
        case WM_COMMAND: {
            // Clicks, Enter and Esc, menus and accelerators; an edit's
            // notices (focus, change) are no commands.
            const UINT code = HIWORD(wParam);
            if (lParam != 0 && code != BN_CLICKED) return FALSE;
            SendCommand(LOWORD(wParam));
            return TRUE;
        }
        case WM_SYSCOMMAND:
            // Cleared before each command, so an answer left from the previous one does not count.
            m_leftToSystem = false;
            SendSysCommand(static_cast<unsigned>(wParam));
            return m_leftToSystem ? FALSE : TRUE;
        case WM_HELP:
            SendCommand(ID_HELP);
            return TRUE;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            std::vector<ByteString> paths;
            // The index 0xFFFFFFFF asks for the number of files.
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // The length leaves out the terminator, so an 8-character path gets 9 places, and
                // the resize cuts it back to 8.
                std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
                paths.push_back(ziqiao::Utf8(name));
            }
            // Frees the drop data; the paths are copies by then.
            DragFinish(drop);
            ziqiao::DispatchCommand([this, &paths] { OnDropFiles(paths); });
            return TRUE;
        }
        case WM_SETCURSOR:
            if (!ziqiao::WaitCursorShown()) return FALSE;
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
            // A dialog procedure hands over a message's result through this slot, while its return
            // value just says that it was handled. TRUE here stops further cursor setting.
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        default:
            return FALSE;
    }
}

void CDialog::CentreWindow() {
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    const HWND owner = GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised owner gives no useful place, so the work area serves instead.
    const bool overOwner = owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(overOwner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST),
                    &monitor);
    const RECT work = monitor.rcWork;
    RECT centre = work;
    if (overOwner) GetWindowRect(owner, &centre);
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    // An owner from 100 to 500 and a width of 200 give (600 - 200) / 2 = 200.
    LONG left = (centre.left + centre.right - width) / 2;
    LONG top = (centre.top + centre.bottom - height) / 2;
    // Kept inside the work area, the top left corner first.
    if (left + width > work.right) left = work.right - width;
    if (top + height > work.bottom) top = work.bottom - height;
    // Comes after the right edge: a width of 1000 in a work area from 0 to 800 goes from -100 to
    // -200, then to 0.
    if (left < work.left) left = work.left;
    if (top < work.top) top = work.top;
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
