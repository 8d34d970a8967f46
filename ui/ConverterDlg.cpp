#include "ui/ConverterDlg.h"

#include "app/ConverterApp.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/Progress.h"
#include "framework/TextWindow.h"
#include "framework/window/Shell.h"
#include "framework/window/WaitCursor.h"
#include "platform/StdioFile.h"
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
        // Nothing is captured, so the lambda does not depend on this dialog's lifetime. Without an
        // application object it yields value-initialized tables.
        const CConverterApp* app = GetConverterApp();
        if (app == nullptr) return ziqiao::ConversionTables{};
        return ziqiao::ConversionTables{app->GetBig5ToGbTable(), app->GetGbToBig5Table()};
    });
}

bool CConverterDlg::OnCmdMsg(int id) {
    // While a run goes on, only a close request is taken: no second run,
    // and no choice changes what the run reads.
    if (Running() && id != IDCANCEL) return true;
    return RouteCommand(*this, kCommandMap, id) || CDialog::OnCmdMsg(id);
}

// m_nDirection is the index of the selected radio button in its group,
// "繁体字" first: the index is the direction's value.
static_assert(ToTraditional == 0 && ToSimplified == 1);

void CConverterDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    // The edit fields are bound to the shown paths, not to m_strSourcePath or m_strTargetPath, so
    // a handler that changes a path must set both members.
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

    SetAccessibleName(IDC_BROWSE_SOURCE, ziqiao::kSourceBrowseName);
    SetAccessibleName(IDC_BROWSE_TARGET, ziqiao::kTargetBrowseName);
    SetAccessibleName(IDC_SOURCE_PATH, ziqiao::kSourcePathName);
    SetAccessibleName(IDC_TARGET_PATH, ziqiao::kTargetPathName);
    DragAcceptFiles(true);
    return true;  // the focus goes to the first tab stop, "转换"
}

void CConverterDlg::OnSysCommand(unsigned nID, long lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUT) {
        if (Running()) return;
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

namespace {

// The folder part of a full path, without its last separator; empty for none.
ByteString FolderOf(const ByteString& path) {
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("\\/");
#else
    const std::size_t cut = path.find_last_of('/');
#endif
    if (cut == ByteString::npos) return {};
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// Beside the source, named after it and the set it is converted to:
// "notes.txt" becomes "notes.gb2312.txt".
ByteString TargetBeside(const ByteString& source, ConversionDirection direction) {
    ByteString set = ziqiao::RulesOf(direction).targetSet;
    for (char& c : set) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::size_t folder = FolderOf(source).size();
    const std::size_t dot = source.rfind('.');
    if (dot == ByteString::npos || dot <= folder + 1) return source + "." + set + ".txt";
    return source.substr(0, dot) + "." + set + source.substr(dot);
}

}  // namespace

void CConverterDlg::ChooseSource(const ByteString& path) {
    m_strSourcePath = path;
    m_strSourceShown = m_strSourcePath;
    UpdateData();
    m_strText.clear();
}

void CConverterDlg::OnDropFiles(const std::vector<ByteString>& paths) {
    // One source at a time: the first file dropped.
    if (Running() || paths.empty()) return;
    ChooseSource(paths.front());
}

void CConverterDlg::OnBrowseSource() {
    CFileDialog dialog(true, nullptr, nullptr, 0, ziqiao::kFileFilter, nullptr);
    // In the folder of the path in its edit, else of the target's.
    dialog.m_request.initialFolder =
        FolderOf(m_strSourceShown.empty() ? m_strTargetShown : m_strSourceShown);
    if (dialog.DoModal() != IDOK) return;
    ChooseSource(dialog.GetPathName());
}

void CConverterDlg::OnBrowseTarget() {
    CFileDialog dialog(false, "txt", nullptr, 0, ziqiao::kFileFilter, nullptr);
    // In the folder of the path in its edit, else beside the source, where
    // a first target is proposed by name.
    if (!m_strTargetShown.empty()) {
        dialog.m_request.initialFolder = FolderOf(m_strTargetShown);
    } else if (!m_strSourceShown.empty()) {
        dialog.m_request.initialFolder = FolderOf(m_strSourceShown);
        dialog.m_request.initialName = TargetBeside(m_strSourceShown, Direction());
    }
    if (dialog.DoModal() != IDOK) return;
    m_strTargetPath = dialog.GetPathName();
    m_strTargetShown = m_strTargetPath;
    UpdateData();
}

void CConverterDlg::OnViewResult() {
    // This tests the path on display, the same one that is opened below.
    if (m_strTargetShown.empty()) {
        AfxMessageBox(ziqiao::kNoTargetText);
        return;
    }
    // What the program that opens it says is its own affair.
    ziqiao::ShellOpen(m_strTargetShown);
}

void CConverterDlg::OnSelectTraditional() { m_nDirection = ToTraditional; }

void CConverterDlg::OnSelectSimplified() { m_nDirection = ToSimplified; }

void CConverterDlg::OnOK() { OnConvert(); }

void CConverterDlg::OnConvert() {
    if (Running()) return;
    if (m_strTargetPath.empty() || m_strSourcePath.empty()) {
        AfxMessageBox(ziqiao::kChooseFilesText);
        return;
    }
    const ConversionDirection direction = Direction();
    if (GetTables().*ziqiao::RulesOf(direction).table == nullptr) {
        AfxMessageBox(ziqiao::kMissingTableText[direction]);
        return;
    }
    ziqiao::RunProgress progress(m_onRunStep);
    m_running = &progress;
    m_closeAsked = false;
    // What would change the run's choices is greyed while it goes on; the
    // buttons stay, refusing, so that the focus keeps its place.
    static constexpr int kChoices[] = {IDC_TO_TRADITIONAL, IDC_TO_SIMPLIFIED, IDC_BROWSE_SOURCE,
                                       IDC_BROWSE_TARGET};
    for (const int id : kChoices) EnableDlgItem(id, false);
    struct Ended {
        CConverterDlg& dlg;
        ~Ended() {
            dlg.m_running = nullptr;
            for (const int id : kChoices) dlg.EnableDlgItem(id, true);
        }
    } ended{*this};
    {
        CWaitCursor busy;
        Convert();
    }
    // A close asked for during the run is carried out now that it has ended.
    if (m_closeAsked) EndDialog(IDCANCEL);
}

void CConverterDlg::OnCancel() {
    if (Running()) {
        m_closeAsked = true;
        m_running->Stop();
        return;
    }
    CDialog::OnCancel();
}

bool CConverterDlg::RunStep(const std::function<void()>& work) {
    try {
        ziqiao::RunInBackground(
            work, *m_running,
            {ziqiao::kProgressCaption, ziqiao::kProgressText, ziqiao::kCancelText});
        return true;
    } catch (const ziqiao::RunProgress::Stopped&) {
        return false;
    }
}

void CConverterDlg::Convert() {
    const ConversionDirection direction = Direction();
    // The buffer is emptied before the source is opened: a source that
    // cannot be opened leaves it empty.
    m_strText.clear();
    CStdioFile source(m_strSourceShown, CStdioFile::typeBinary | CStdioFile::modeRead);
    // Read, checked, counted, converted, written: five passes over the source.
    const std::uint64_t length =
        static_cast<std::uint64_t>(std::max<std::int64_t>(source.GetLength(), 0));
    m_running->SetTotal(5 * length + 1);
    const auto advance = [this](std::size_t n) { m_running->Advance(n); };
    auto text = [this] {
        // Without the line feed the run adds.
        return std::span(reinterpret_cast<const unsigned char*>(m_strText.data()),
                         m_strText.size() - 1);
    };

    ziqiao::InputFindings findings;
    if (!RunStep([&] {
            ReadSource(source, advance);
            findings = ziqiao::CheckWholeInput(text(), direction, advance);
        }))
        return;
    // Asked before the target is touched: "否" leaves it as it was.
    if (!findings.Clean() && AfxMessageBox(ziqiao::InputQuestionText(findings, direction),
                                           MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_closeAsked) return;

    ziqiao::Losses losses;
    if (!RunStep([&] {
            losses = ziqiao::FindLosses(text(), GetTables().*ziqiao::RulesOf(direction).table,
                                        direction, advance);
            BuildLines();
            m_running->Advance(length);
            WriteTarget(advance);
        }))
        return;
    // The source is held until the target is written.
    source.Close();
    // Only now is the conversion known to be on disk.
    if (losses.count == 0) {
        AfxMessageBox(ziqiao::ConvertedText(losses));
    } else if (AfxMessageBox(ziqiao::ConvertedText(losses), MB_YESNO) == IDYES) {
        ziqiao::ShowTextWindow(ziqiao::kLossListCaption, ziqiao::LossListText(losses, direction));
    }
}
