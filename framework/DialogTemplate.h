#pragma once

#include <cstdint>
#include <vector>

#include "framework/WinNames.h"  // the window and control styles

// Dialog templates as data: what a resource script says about a dialog and
// its controls, in dialog units. Each window backend turns the one table
// into its own dialogs: widgets on Qt, an in-memory template on Win32.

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
