#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "framework/CommandMap.h"
#include "framework/Dialog.h"
#include "framework/DialogTemplate.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/WinNames.h"
#include "framework/WindowHandles.h"
#include "framework/qt/DialogUnits.h"
#include "platform/ByteString.h"

class QMenu;

// Menu flags and system commands (MF_*, SC_*) are the platform's:
// framework/WinNames.h.

namespace ziqiao {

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

// The dialog on Qt Widgets: a QDialog whose controls are widgets built
// from the template.
class CDialog : public QDialog, public ziqiao::DialogBase {
public:
    explicit CDialog(const ziqiao::DialogTemplate& tmpl, QWidget* parent = nullptr);
    ~CDialog() override;

    // Initialises, centres and runs the dialog; returns what EndDialog was given.
    int DoModal() override;
    void EndDialog(int result) override;

    QWidget* GetDlgItem(int id) const;
    void SetAccessibleName(int id, const ByteString& name) override;
    void EnableDlgItem(int id, bool enable) override;
    const std::vector<ziqiao::DialogControl>& Controls() const { return m_controls; }
    ziqiao::DialogBaseUnits BaseUnits() const { return m_baseUnits; }

    // The window's menu of its own, standing in for the system menu that
    // the window manager owns here; null for a template without WS_SYSMENU.
    // `revert` rebuilds its default entries.
    CMenu* GetSystemMenu(bool revert);
    void ShowSystemMenu(const QPoint& globalPos);

    void DragAcceptFiles(bool accept) override;

    void SetIcon(const QIcon& icon, bool bigIcon);
    QIcon GetIcon(bool bigIcon) const { return bigIcon ? m_bigIcon : m_smallIcon; }

protected:
    // Close and move; the four lowest bits of the command are the platform's own.
    void OnSysCommand(unsigned nID, long lParam) override;

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MoveFocusInGroup(QWidget* from, bool forward);
    void CentreWindow();

    ziqiao::DialogBaseUnits m_baseUnits{};
    std::vector<ziqiao::DialogControl> m_controls;
    QMenu* m_systemMenu = nullptr;
    std::unique_ptr<CMenu> m_systemMenuWrapper;
    QIcon m_bigIcon;
    QIcon m_smallIcon;
};
