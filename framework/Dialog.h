#pragma once

#include <vector>

#include "framework/DialogTemplate.h"
#include "framework/WinApp.h"
#include "platform/ByteString.h"

// The dialogs of the window, whichever backend shows them: what they do
// alike is here, how each backend builds and runs one is its CDialog, which
// derives from ziqiao::DialogBase.

namespace ziqiao {
class DialogBase;
}

// The help command, with the framework's value.
inline constexpr int ID_HELP = 0xE146;

// Data exchange runs one way in this program: from the members into the
// controls. Nothing reads the controls back; the members are the state.
class CDataExchange {
public:
    explicit CDataExchange(ziqiao::DialogBase& dialog) : m_pDlgWnd(&dialog) {}
    ziqiao::DialogBase* m_pDlgWnd;
};

// A path (UTF-8) into an edit; the edit shows its beginning.
void DDX_Text(CDataExchange& dx, int id, const ByteString& value);
// Checks the radio button numbered `value` in the group that starts at
// `firstId`, counting only radio buttons; every other one is cleared.
void DDX_Radio(CDataExchange& dx, int firstId, int value);

// A modal dialog built from its template. Commands from the controls go
// through the class's event table (OnCmdMsg) and then the base's, each
// through ziqiao::DispatchCommand, so a failure escaping a handler reaches
// the application's report and the window stays open.
namespace ziqiao {

class DialogBase : public ModalWindow {
public:
    explicit DialogBase(const DialogTemplate& tmpl) : m_template(tmpl) {}
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    virtual void EndDialog(int result) = 0;
    const DialogTemplate& Template() const { return m_template; }

    // Writes the bound members into the controls (DoDataExchange).
    void UpdateData();

    // Sends a command as a control does, and a system command as the
    // system menu does: through the event tables and the dispatch.
    void SendCommand(int id);
    void SendSysCommand(unsigned nID);

    // The name assistive technology gives control `id` in place of its text.
    virtual void SetAccessibleName(int id, const ByteString& name) = 0;
    // Control `id` takes input, or is shown greyed and takes none.
    virtual void EnableDlgItem(int id, bool enable) = 0;
    // Files dropped on the window, or on any of its controls, reach OnDropFiles.
    virtual void DragAcceptFiles(bool accept) = 0;

protected:
    // Runs the data exchange; true lets the focus go to the first tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx);
    virtual void OnOK();
    virtual void OnCancel();
    // Close and move, each backend as its system does them.
    virtual void OnSysCommand(unsigned nID, long lParam) = 0;
    // The event table: a class routes its own commands and then calls its base's.
    virtual bool OnCmdMsg(int id);
    // Full paths of the files dropped, in the order the desktop gave them.
    virtual void OnDropFiles(const std::vector<ByteString>& /*paths*/) {}

    const DialogTemplate& m_template;
};

}  // namespace ziqiao
