#pragma once

#include "framework/DialogTemplate.h"
#include "platform/ByteString.h"
#include "text/WholeInputCheck.h"

// Resource identifiers.
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDS_ABOUT_MENU = 101;
inline constexpr int IDD_CONVERT = 102;
inline constexpr int IDI_APP = 128;

inline constexpr int IDC_VIEW_RESULT = 1000;
inline constexpr int IDC_TO_TRADITIONAL = 1001;
inline constexpr int IDC_TO_SIMPLIFIED = 1002;
inline constexpr int IDC_SOURCE_PATH = 1004;
inline constexpr int IDC_BROWSE_SOURCE = 1005;
inline constexpr int IDC_TARGET_PATH = 1006;
inline constexpr int IDC_BROWSE_TARGET = 1007;

// A system command of our own: its four lowest bits stay clear, as the
// platform keeps those for itself.
inline constexpr unsigned IDM_ABOUT = 0x0010;

namespace ziqiao {

const DialogTemplate& ConvertDialogTemplate();
const DialogTemplate& AboutDialogTemplate();

// The string table; empty for an identifier it does not hold.
ByteString LoadResourceString(int id);

// The question before converting a source that the checks doubt, ending in
// "仍然转换吗?".
ByteString InputQuestionText(const InputFindings& findings, ConversionDirection direction);
// The success box: "文件转换成功! ", then what was lost, and the offer of its list.
ByteString ConvertedText(const Losses& losses);
// The list of what was lost, a character a line, and the count of those left out.
ByteString LossListText(const Losses& losses, ConversionDirection direction);

// What assistive technology calls the controls whose text says little.
inline constexpr const char* kSourceBrowseName = "选择源文件";
inline constexpr const char* kTargetBrowseName = "选择目标文件";
inline constexpr const char* kSourcePathName = "源文件";
inline constexpr const char* kTargetPathName = "目标文件";

inline constexpr const char* kLossListCaption = "没有对应字的字符";
inline constexpr const char* kProgressCaption = "字桥";
inline constexpr const char* kProgressText = "正在转换...";
inline constexpr const char* kCancelText = "取消";

}  // namespace ziqiao
