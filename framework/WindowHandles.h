#pragma once

// What the window's code holds of an owner window and of an icon, whichever
// the backend: the Win32 one on Windows, the Qt one elsewhere.
#ifdef _WIN32

#include "framework/WinNames.h"

namespace ziqiao {
using WindowHandle = HWND;
using IconHandle = HICON;
}  // namespace ziqiao

#else

class QIcon;
class QWidget;

namespace ziqiao {
using WindowHandle = QWidget*;
using IconHandle = QIcon;
}  // namespace ziqiao

#endif
