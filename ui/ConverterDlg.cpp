#include "ui/ConverterDlg.h"

#include "app/ConverterApp.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/window/Shell.h"
#include "framework/window/WaitCursor.h"
#include "ui/AboutDlg.h"
#include "ui/Resource.h"

namespace {
const CommandEntry<CConverterDlg> kCommandMap[] = {
    {IDC_BROWSE_SOURCE, &CConverterDlg::OnBrowseSource},
    {IDC_BROWSE_TARGET, &CConverterDlg::OnBrowseTarget},
    {IDC_VIEW_RESULT, &CConverterDlg::OnViewResult},
    {IDC_TO_TRADITIONAL, &CConverterDlg::OnSelectTraditional},
    {IDC_TO_SIMPLIFIED, &CConverterDlg::OnSelectSimplified},
};
}  // namespace

CConverterDlg::CConverterDlg(ziqiao::WindowHandle parent)
    : CDialog(ziqiao::ConvertDialogTemplate(), parent), m_hIcon(ziqiao::LoadIconResource(IDI_APP)) {
    // The converters fetch their table from the application object, as it
    // holds them when the run starts.
    SetTableSource([] {
        const CConverterApp* app = GetConverterApp();
        if (app == nullptr) return ziqiao::ConversionTables{};
        return ziqiao::ConversionTables{app->GetBig5ToGbTable(), app->GetGbToBig5Table()};
    });
}

bool CConverterDlg::OnCmdMsg(int id) {
    return RouteCommand(*this, kCommandMap, id) || CDialog::OnCmdMsg(id);
}

// m_nDirection is the index of the selected radio button in its group,
// "繁体字" first: the index is the direction's value.
static_assert(ToTraditional == 0 && ToSimplified == 1);

void CConverterDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_SOURCE_PATH, m_strSourceShown);
    DDX_Text(dx, IDC_TARGET_PATH, m_strTargetShown);
    DDX_Radio(dx, IDC_TO_TRADITIONAL, m_nDirection);
}

bool CConverterDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(false)) {
        const ByteString about = ziqiao::LoadResourceString(IDS_ABOUT_MENU);
        if (!about.empty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUT, about);
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    return true;  // the focus goes to the first tab stop, "转换"
}

void CConverterDlg::OnSysCommand(unsigned nID, long lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUT) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CConverterDlg::OnBrowseSource() {
    CFileDialog dialog(true, nullptr, nullptr, 0, ziqiao::kFileFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    m_strSourcePath = dialog.GetPathName();
    m_strSourceShown = m_strSourcePath;
    UpdateData();
    m_strText.clear();
}

void CConverterDlg::OnBrowseTarget() {
    CFileDialog dialog(false, "txt", nullptr, 0, ziqiao::kFileFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    m_strTargetPath = dialog.GetPathName();
    m_strTargetShown = m_strTargetPath;
    UpdateData();
}

void CConverterDlg::OnViewResult() {
    if (m_strTargetShown.empty()) {
        AfxMessageBox(ziqiao::kNoTargetText);
        return;
    }
    // What the program that opens it says is its own affair.
    ziqiao::ShellOpen(m_strTargetShown);
}

void CConverterDlg::OnSelectTraditional() { m_nDirection = ToTraditional; }

void CConverterDlg::OnSelectSimplified() { m_nDirection = ToSimplified; }

void CConverterDlg::OnConvert() {
    switch (RunConversion()) {
        case ziqiao::RunOutcome::Converted:
            AfxMessageBox(ziqiao::kConvertedText);
            break;
        case ziqiao::RunOutcome::FilesNotChosen:
            AfxMessageBox(ziqiao::kChooseFilesText);
            break;
        case ziqiao::RunOutcome::TableMissing:
            AfxMessageBox(ziqiao::kMissingTableText[Direction()]);
            break;
    }
}

void CConverterDlg::OnOK() {
    CWaitCursor busy;
    OnConvert();
}
