#pragma once

// The Windows names and values that the platform layer's framework-like API
// speaks in. On Windows they are the SDK's own, from <windows.h>: it defines
// nearly all of them as macros, so nothing of ours may share their spelling
// there, in any namespace. Elsewhere they are these, with the SDK's values.

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable
#endif
#include <windows.h>

#else

#include <cstdint>

// Message box types and results.
enum : unsigned {
    MB_OK = 0x0000,
    MB_YESNO = 0x0004,
    MB_TYPEMASK = 0x000F,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

// Window and control styles.
enum : std::uint32_t {
    WS_POPUP = 0x80000000,
    WS_CHILD = 0x40000000,
    WS_VISIBLE = 0x10000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_GROUP = 0x00020000,
    WS_MINIMIZEBOX = 0x00020000,  // on a window; WS_GROUP on a control
    WS_TABSTOP = 0x00010000,
    WS_MAXIMIZEBOX = 0x00010000,  // on a window; WS_TABSTOP on a control

    DS_SETFONT = 0x40,
    DS_MODALFRAME = 0x80,

    BS_PUSHBUTTON = 0x0,
    BS_DEFPUSHBUTTON = 0x1,
    BS_GROUPBOX = 0x7,
    BS_AUTORADIOBUTTON = 0x9,
    BS_TYPEMASK = 0xF,

    SS_LEFT = 0x00,
    SS_ICON = 0x03,
    SS_NOPREFIX = 0x80,
    SS_TYPEMASK = 0x1F,

    ES_MULTILINE = 0x0004,
    ES_AUTOHSCROLL = 0x0080,
    ES_READONLY = 0x0800,
};
enum : std::uint32_t {
    WS_EX_APPWINDOW = 0x00040000,
};

// Menu flags and system commands.
enum : unsigned {
    MF_STRING = 0x0000,
    MF_SEPARATOR = 0x0800,
};
enum : unsigned {
    SC_MOVE = 0xF010,
    SC_CLOSE = 0xF060,
};

// File dialog flags.
enum : unsigned {
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_FILEMUSTEXIST = 0x00001000,
};

#endif
