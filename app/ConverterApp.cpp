#include "app/ConverterApp.h"

#include "platform/MessageBox.h"

namespace {
class EmptyMainWindow final : public CModalWindow {
public:
    int DoModal() override { return IDCANCEL; }
};
}  // namespace

CConverterApp* GetConverterApp() { return dynamic_cast<CConverterApp*>(AfxGetApp()); }

void CConverterApp::LoadTables() {
    m_hTableInfo = FindResourceA(m_hInstance, "GBTOBIG", RT_RCDATA);
    m_hGbToBig5Data = LoadResource(m_hInstance, m_hTableInfo);
    m_pGbToBig5Table = static_cast<ConversionTable>(LockResource(m_hGbToBig5Data));
    if (m_pGbToBig5Table == nullptr) AfxMessageBox("fail to load GB2BIG Resource");

    m_hTableInfo = FindResourceA(m_hInstance, "BIGTOGB", RT_RCDATA);
    m_hBig5ToGbData = LoadResource(m_hInstance, m_hTableInfo);
    m_pBig5ToGbTable = static_cast<ConversionTable>(LockResource(m_hBig5ToGbData));
    if (m_pBig5ToGbTable == nullptr) AfxMessageBox("fail to load Fanzhuan Resource");
}

bool CConverterApp::InitInstance() {
    // Three-dimensional control drawing is the platform's own here: nothing to switch on.
    LoadTables();

    std::unique_ptr<CModalWindow> dlg =
        m_createMainWindow ? m_createMainWindow() : std::make_unique<EmptyMainWindow>();
    m_pMainWnd = dlg.get();
    dlg->DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CConverterApp::ExitInstance() { return CWinApp::ExitInstance(); }
