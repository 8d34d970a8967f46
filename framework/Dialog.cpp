#include "framework/Dialog.h"

#include "framework/Help.h"

void CDialogBase::UpdateData() {
    CDataExchange dx(*this);
    DoDataExchange(dx);
}

void CDialogBase::DoDataExchange(CDataExchange& /*dx*/) {}

bool CDialogBase::OnInitDialog() {
    UpdateData();
    return true;
}

void CDialogBase::OnOK() { EndDialog(IDOK); }

void CDialogBase::OnCancel() { EndDialog(IDCANCEL); }

bool CDialogBase::OnCmdMsg(int id) {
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

void CDialogBase::SendCommand(int id) {
    ziqiao::DispatchCommand([this, id] { OnCmdMsg(id); });
}

void CDialogBase::SendSysCommand(unsigned nID) {
    ziqiao::DispatchCommand([this, nID] { OnSysCommand(nID, 0); }, true);
}
