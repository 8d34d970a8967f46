#pragma once

#include <cstdint>
#include <vector>

// Dialog templates as data: what a resource script says about a dialog and
// its controls, in dialog units. BuildDialogControls (Dialog.h) is the one
// place that turns them into widgets.

// Window and control styles, with the values the old platform gives them.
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

    ES_AUTOHSCROLL = 0x0080,
    ES_READONLY = 0x0800,
};

enum : std::uint32_t { WS_EX_APPWINDOW = 0x00040000 };

namespace ziqiao {

enum class ControlClass { Button, Edit, Static };

struct ControlTemplate {
    const char* objectName;  // for finding the widget; not part of the old template
    int id;                  // -1 for none
    ControlClass controlClass;
    std::uint32_t style;  // WS_CHILD and WS_VISIBLE are implied
    const char* text;     // UTF-8; for an SS_ICON static, unused (see iconId)
    int x, y, cx, cy;     // dialog units
    int iconId = 0;       // the icon resource an SS_ICON static shows
};

struct DialogTemplate {
    int id;
    const char* objectName;
    const char* caption;  // UTF-8
    std::uint32_t style;
    std::uint32_t exStyle;
    int x, y, cx, cy;      // dialog units
    const char* fontFace;  // UTF-8
    int fontPointSize;
    std::vector<ControlTemplate> controls;  // template order: tab order and groups
};

}  // namespace ziqiao
