#pragma once

// The window backend the build chose: the real Win32 one, or the Qt one.
#ifdef ZIQIAO_WINDOW_WIN32
#include "platform/win32ui/Progress.h"
#else
#include "platform/qt/Progress.h"
#endif
