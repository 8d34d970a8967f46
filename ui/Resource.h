#pragma once

#include "framework/DialogTemplate.h"
#include "platform/ByteString.h"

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

}  // namespace ziqiao
