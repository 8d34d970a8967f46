#pragma once

#include "framework/window/Dialog.h"
#include "text/ConverterCore.h"

// The main window: the window side of the conversion state in ziqiao::ConverterCore.
class CConverterDlg final : public CDialog, public ziqiao::ConverterCore {
public:
    explicit CConverterDlg(ziqiao::WindowHandle parent = nullptr);

    void OnBrowseSource();
    void OnBrowseTarget();
    void OnViewResult();
    void OnSelectTraditional();
    void OnSelectSimplified();
    // The conversion run, and the box that tells how it ended.
    void OnConvert();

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
inline constexpr const char* kChooseFilesText =
    "\n 抱歉,请选择要转换的文件名和转换后另存为的文件名! ";
inline constexpr const char* kConvertedText = "文件转换成功! ";
inline constexpr const char* kMissingBig5ToGbText =
    "\n 抱歉,繁体转简体的码表 BIGTOGB 没有载入,无法转换! ";
inline constexpr const char* kMissingGbToBig5Text =
    "\n 抱歉,简体转繁体的码表 GBTOBIG 没有载入,无法转换! ";
// By direction: the text shown when its table is missing.
inline constexpr const char* kMissingTableText[] = {kMissingGbToBig5Text, kMissingBig5ToGbText};
}  // namespace ziqiao
