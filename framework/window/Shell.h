#pragma once

// The window backend the build chose: the real Win32 one, or the Qt one.
#ifdef ZIQIAO_WINDOW_WIN32
#include "framework/win32ui/Shell.h"
#else
#include "framework/qt/Shell.h"
#endif
