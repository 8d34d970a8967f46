#pragma once

#include "platform/window/Dialog.h"
#include "text/ConverterCore.h"

// The main window: the window side of the conversion state in CConverterCore.
class CConverterDlg final : public CDialog, public CConverterCore {
public:
    explicit CConverterDlg(ziqiao::WindowHandle parent = nullptr);

    void OnBrowseSource();
    void OnBrowseTarget();
    void OnViewResult();
    void OnSelectTraditional();
    void OnSelectSimplified();

    ziqiao::IconHandle m_hIcon;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    // The conversion run; it neither reads the controls back nor closes the window.
    void OnOK() override;
    void OnSysCommand(unsigned nID, long lParam) override;
    bool OnCmdMsg(int id) override;
};

namespace ziqiao {
inline constexpr const char* kFileFilter = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||";
inline constexpr const char* kNoTargetText = "\n 抱歉,没有发现转换后的文件名! ";
}  // namespace ziqiao
