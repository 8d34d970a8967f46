#pragma once

#include <functional>

#include "framework/window/Dialog.h"
#include "platform/RunProgress.h"
#include "text/ConverterCore.h"
#include "text/WholeInputCheck.h"

// The main window: the window side of the conversion state in ziqiao::ConverterCore.
class CConverterDlg final : public CDialog, public ziqiao::ConverterCore {
public:
    explicit CConverterDlg(ziqiao::WindowHandle parent = nullptr);

    // A source given otherwise than by its dialog: dropped, or named on the
    // command line. As a choice in the dialog: shown, and the buffer emptied.
    void ChooseSource(const ByteString& path);

    void OnBrowseSource();
    void OnBrowseTarget();
    void OnViewResult();
    void OnSelectTraditional();
    void OnSelectSimplified();
    // The conversion run, off the window's thread: the whole source read
    // and checked, a question when the check doubts it, then converted and
    // written, and the box that tells how it ended and what was lost.
    void OnConvert();

    ziqiao::IconHandle m_hIcon;
    // Told on the run's thread after each step of a conversion.
    ziqiao::RunProgress::StepHook m_onRunStep;
    bool Running() const { return m_running != nullptr; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    // The conversion run; it neither reads the controls back nor closes the window.
    void OnOK() override;
    // During a run: stops it, and the window closes once it has.
    void OnCancel() override;
    void OnSysCommand(unsigned nID, long lParam) override;
    bool OnCmdMsg(int id) override;
    void OnDropFiles(const std::vector<ByteString>& paths) override;

private:
    // `work` off the window's thread with the progress box; false when the
    // user stopped it.
    bool RunStep(const std::function<void()>& work);
    void Convert();

    ziqiao::RunProgress* m_running = nullptr;
    bool m_closeAsked = false;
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
