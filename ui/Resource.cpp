// The resource script: the two dialog templates and the string table.
#include "ui/Resource.h"

#include "framework/MessageBox.h"  // IDOK, IDCANCEL

namespace ziqiao {

namespace {
constexpr std::uint32_t kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
}  // namespace

// The templates read as tables, one control a line.
// clang-format off
const DialogTemplate& ConvertDialogTemplate() {
    using enum ControlClass;
    static const DialogTemplate tmpl{
        IDD_CONVERT, "IDD_CONVERT", "字桥--简繁字体互转", kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW,
        0, 0, 222, 101, "宋体", 9,
        {
            // object name         id                  class   style                                     text                         x    y   cx   cy
            {"IDOK",               IDOK,               Button, BS_DEFPUSHBUTTON | WS_TABSTOP,            "转换",                      80,  86, 43,  14},
            {"IDC_VIEW_RESULT",    IDC_VIEW_RESULT,    Button, BS_PUSHBUTTON | WS_TABSTOP,               "查看",                      129, 86, 43,  14},
            {"IDCANCEL",           IDCANCEL,           Button, BS_PUSHBUTTON | WS_TABSTOP,               "退出",                      178, 86, 43,  14},
            {"IDC_TO_TRADITIONAL", IDC_TO_TRADITIONAL, Button, BS_AUTORADIOBUTTON | WS_GROUP,            "繁体字",                    15,  73, 37,  11},
            {"IDC_TO_SIMPLIFIED",  IDC_TO_SIMPLIFIED,  Button, BS_AUTORADIOBUTTON,                       "简体字",                    15,  85, 37,  11},
            {"IDC_BROWSE_SOURCE",  IDC_BROWSE_SOURCE,  Button, BS_PUSHBUTTON | WS_TABSTOP,               "...",                       202, 15, 15,  13},
            {"IDC_BROWSE_TARGET",  IDC_BROWSE_TARGET,  Button, BS_PUSHBUTTON,                            "...",                       202, 45, 15,  13},
            {"sourceLabel",        -1,                 Static, SS_LEFT | WS_GROUP,                       "选择要转换的文件:",         9,   3,  90,  9},
            {"IDC_SOURCE_PATH",    IDC_SOURCE_PATH,    Edit,   WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, "",                          9,   15, 189, 13},
            {"IDC_TARGET_PATH",    IDC_TARGET_PATH,    Edit,   WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, "",                          9,   45, 189, 13},
            {"targetLabel",        -1,                 Static, SS_LEFT | WS_GROUP,                       "选择转换后保存的目标文件:", 10,  33, 125, 9},
            {"directionFrame",     -1,                 Button, BS_GROUPBOX,                              "转换结果",                  10,  65, 66,  35},
        },
    };
    return tmpl;
}

const DialogTemplate& AboutDialogTemplate() {
    using enum ControlClass;
    static const DialogTemplate tmpl{
        IDD_ABOUT, "IDD_ABOUT", "关于 字桥", kDialogStyle, 0,
        0, 0, 235, 55, "宋体", 9,
        {
            // object name  id    class   style                                     text               x    y   cx   cy  icon
            {"appIcon",     -1,   Static, SS_ICON,                                  nullptr,           11,  17, 20,  20, IDI_APP},
            {"versionLine", -1,   Static, SS_LEFT | SS_NOPREFIX | WS_GROUP,         "字桥1.0 版",      40,  9,  119, 8},
            {"makerLine",   -1,   Static, SS_LEFT | WS_GROUP,                       "出品:字桥项目",   40,  39, 119, 8},
            {"IDOK",        IDOK, Button, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "确定",            178, 7,  50,  14},
            {"authorLine",  -1,   Static, SS_LEFT | WS_GROUP,                       "作者:字桥开发组", 40,  24, 119, 8},
        },
    };
    return tmpl;
}
// clang-format on

ByteString LoadResourceString(int id) {
    switch (id) {
        case IDS_ABOUT_MENU:
            return "关于 字桥(&A)...";
        default:
            return {};
    }
}

}  // namespace ziqiao
