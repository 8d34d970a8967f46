#pragma once

#include "framework/window/Dialog.h"

// The About box: the icon, the name and version, an author and a maker
// line, and "确定". No data and no handlers of its own.
class CAboutDlg final : public CDialog {
public:
    CAboutDlg();
};
