/*
 * Gives dialogs their shared default behaviour. Commands sent from code pass through
 * DispatchCommand to the virtual OnCmdMsg, so a derived class's table is tried before the defaults
 * here, and OK and Cancel end in the backend's EndDialog.
 */
#include "framework/Dialog.h"

#include "framework/Help.h"

void ziqiao::DialogBase::UpdateData() {
    // The exchange object lives only for this call; an override of DoDataExchange must not keep
    // it.
    CDataExchange dx(*this);
    DoDataExchange(dx);
}

void ziqiao::DialogBase::DoDataExchange(CDataExchange& /*dx*/) {}

bool ziqiao::DialogBase::OnInitDialog() {
    UpdateData();
    return true;
}

void ziqiao::DialogBase::OnOK() { EndDialog(IDOK); }

void ziqiao::DialogBase::OnCancel() { EndDialog(IDCANCEL); }

bool ziqiao::DialogBase::OnCmdMsg(int id) {
    switch (id) {
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            OnCancel();
            return true;
        case ID_HELP:
            // No dialog handles it: it goes on to the application's help.
            ziqiao::ShowHelp();
            return true;
        default:
            return false;
    }
}

void ziqiao::DialogBase::SendCommand(int id) {
    ziqiao::DispatchCommand([this, id] { OnCmdMsg(id); });
}

void ziqiao::DialogBase::SendSysCommand(unsigned nID) {
    ziqiao::DispatchCommand([this, nID] { OnSysCommand(nID, 0); }, true);
}
