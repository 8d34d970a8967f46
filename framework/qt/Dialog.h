#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "framework/CommandMap.h"
#include "framework/DialogTemplate.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/WinNames.h"
#include "framework/qt/DialogUnits.h"
#include "platform/ByteString.h"

class QMenu;
class CDialog;

// The help command, with the framework's value. Menu flags and system
// commands (MF_*, SC_*) are the platform's: framework/WinNames.h.
inline constexpr int ID_HELP = 0xE146;

namespace ziqiao {

// What the window's code holds of an icon and of an owner window, whichever
// the backend.
using IconHandle = QIcon;
using WindowHandle = QWidget*;

struct DialogControl {
    const ControlTemplate* tmpl;
    QWidget* widget;
    int group;  // index of the control group: a new one starts at each WS_GROUP
};

// Creates the controls of `tmpl` as children of `dialog`, in template order,
// with their geometry in pixels of `base`. The one place where template
// styles become widgets.
std::vector<DialogControl> BuildDialogControls(QWidget& dialog, const DialogTemplate& tmpl,
                                               DialogBaseUnits base);

// The old platform's standard icon size (SM_CXICON, SM_CYICON).
inline constexpr int kStandardIconSize = 32;

// Icon resource `id`: every image under ":/ziqiao/icons/<id>/".
QIcon LoadIconResource(int id);

// The window that a modal window opened now belongs to: the innermost modal
// window that is running, or null.
QWidget* ActiveOwner();

}  // namespace ziqiao

// A window's system menu. Activating an entry sends its command to the
// window's system-command handler.
class CMenu {
public:
    explicit CMenu(QMenu* menu) : m_menu(menu) {}
    void AppendMenu(unsigned flags, unsigned id = 0, const ByteString& text = {});
    QMenu* menu() const { return m_menu; }

private:
    QMenu* m_menu;
};

// Data exchange runs one way in this program: from the members into the
// controls. Nothing reads the controls back; the members are the state.
class CDataExchange {
public:
    explicit CDataExchange(CDialog& dialog) : m_pDlgWnd(&dialog) {}
    CDialog* m_pDlgWnd;
};

// A path (bytes) into an edit; the edit shows its beginning.
void DDX_Text(CDataExchange& dx, int id, const ByteString& value);
// Selects the radio button numbered `value` in the group that starts at
// `firstId`, counting only radio buttons; every other one is cleared.
void DDX_Radio(CDataExchange& dx, int firstId, int value);

// A modal dialog built from its template. Commands from the controls go
// through the class's event table (OnCmdMsg) and then the base's, each
// through ziqiao::DispatchCommand, so a failure escaping a handler reaches
// the application's report and the window stays open.
class CDialog : public QDialog, public CModalWindow {
public:
    explicit CDialog(const ziqiao::DialogTemplate& tmpl, QWidget* parent = nullptr);
    ~CDialog() override;

    // Initialises, centres and runs the dialog; returns what EndDialog was given.
    int DoModal() override;
    void EndDialog(int result);

    QWidget* GetDlgItem(int id) const;
    const std::vector<ziqiao::DialogControl>& Controls() const { return m_controls; }
    const ziqiao::DialogTemplate& Template() const { return m_template; }
    ziqiao::DialogBaseUnits BaseUnits() const { return m_baseUnits; }

    // Writes the bound members into the controls (DoDataExchange).
    void UpdateData();

    // The window's menu of its own, standing in for the system menu that
    // the window manager owns here; null for a template without WS_SYSMENU.
    // `revert` rebuilds its default entries.
    CMenu* GetSystemMenu(bool revert);
    void ShowSystemMenu(const QPoint& globalPos);

    void SetIcon(const QIcon& icon, bool bigIcon);
    QIcon GetIcon(bool bigIcon) const { return bigIcon ? m_bigIcon : m_smallIcon; }

    // Sends a command as a control does, and a system command as the
    // system menu does: through the event tables and the dispatch.
    void SendCommand(int id);
    void SendSysCommand(unsigned nID);

protected:
    // Runs the data exchange; true lets the focus go to the first tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx);
    virtual void OnOK();
    virtual void OnCancel();
    // Close and move; the four lowest bits of the command are the platform's own.
    virtual void OnSysCommand(unsigned nID, long lParam);
    // The event table: a class routes its own commands and then calls its base's.
    virtual bool OnCmdMsg(int id);

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MoveFocusInGroup(QWidget* from, bool forward);
    void CentreWindow();

    const ziqiao::DialogTemplate& m_template;
    ziqiao::DialogBaseUnits m_baseUnits{};
    std::vector<ziqiao::DialogControl> m_controls;
    QMenu* m_systemMenu = nullptr;
    std::unique_ptr<CMenu> m_systemMenuWrapper;
    QIcon m_bigIcon;
    QIcon m_smallIcon;
};
