#pragma once

// The window backend the build chose: the real Win32 one, or the Qt one.
#ifdef ZIQIAO_WINDOW_WIN32
#include "platform/win32ui/TextWindow.h"
#else
#include "platform/qt/TextWindow.h"
#endif
