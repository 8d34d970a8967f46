/*
 * Shows a text in a modal window with a read-only edit and one button. ShowTextWindow builds the
 * template in memory and runs a TextWindow, which fills the edit as the dialog initialises.
 */
#include "framework/TextWindow.h"

#include <string>

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {

constexpr int kTextId = 100;

// A multi-line edit takes CR LF for its line ends.
std::wstring WithCrLf(const ByteString& text) {
    std::wstring wide = Utf16(text), out;
    for (const wchar_t c : wide) {
        // Every LF gets a CR, even after one already there, so the text should come with bare LFs:
        // a, LF, b becomes a, CR, LF, b.
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

class TextWindow final : public CDialog {
public:
    TextWindow(const DialogTemplate& tmpl, const ByteString& text)
        : CDialog(tmpl, ActiveOwner()), m_text(text) {}

protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        // The control exists by now; the template itself gives it an empty text.
        SetDlgItemTextW(GetSafeHwnd(), kTextId, WithCrLf(m_text).c_str());
        return true;
    }

private:
    // Not a copy: the caller's string must outlive the window, as it does while ShowTextWindow
    // waits in DoModal.
    const ByteString& m_text;
};

}  // namespace

void ShowTextWindow(const ByteString& caption, const ByteString& text) {
    using enum ControlClass;
    const DialogTemplate tmpl{
        0,
        "textWindow",
        caption.c_str(),
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE,
        0,
        0,
        0,
        260,
        170,
        "宋体",
        9,
        {
            {"text", kTextId, Edit,
             WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL |
                 ES_AUTOVSCROLL | WS_TABSTOP,
             "", 6, 6, 248, 136},
            {"IDOK", IDOK, Button, BS_DEFPUSHBUTTON | WS_TABSTOP, "确定", 105, 148, 50, 14},
        },
    };
    TextWindow window(tmpl, text);
    window.DoModal();
}

}  // namespace ziqiao
