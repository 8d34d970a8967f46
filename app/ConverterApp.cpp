#include "app/ConverterApp.h"

#include "framework/MessageBox.h"
#include "resources/LinkedTables.h"

namespace {
class EmptyMainWindow final : public ziqiao::ModalWindow {
public:
    int DoModal() override { return IDCANCEL; }
};
}  // namespace

CConverterApp* GetConverterApp() { return dynamic_cast<CConverterApp*>(AfxGetApp()); }

void CConverterApp::LoadTables() {
    // Both are looked up before either is reported; the info handle kept is
    // the last one found, BIGTOGB's.
    const ziqiao::TableLookup found = ziqiao::FindTables(m_hInstance);
    m_hTableInfo = found.big5ToGbInfo;
    m_hGbToBig5Data = found.gbToBig5Data;
    m_hBig5ToGbData = found.big5ToGbData;
    m_pGbToBig5Table = found.tables.gbToBig5;
    m_pBig5ToGbTable = found.tables.big5ToGb;
    if (m_pGbToBig5Table == nullptr) AfxMessageBox("fail to load GB2BIG Resource");
    if (m_pBig5ToGbTable == nullptr) AfxMessageBox("fail to load Fanzhuan Resource");
}

bool CConverterApp::InitInstance() {
    // Three-dimensional control drawing is the platform's own here: nothing to switch on.
    LoadTables();

    std::unique_ptr<ziqiao::ModalWindow> dlg =
        m_createMainWindow ? m_createMainWindow() : std::make_unique<EmptyMainWindow>();
    m_pMainWnd = dlg.get();
    dlg->DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CConverterApp::ExitInstance() { return CWinApp::ExitInstance(); }
