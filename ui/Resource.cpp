// The resource script: the two dialog templates and the string table.
#include "ui/Resource.h"

#include <cstdio>
#include <string>

#include "convert/Direction.h"
#include "framework/MessageBox.h"  // IDOK, IDCANCEL
#include "platform/CodeCharacter.h"
#include "ui/ConverterDlg.h"

namespace ziqiao {

namespace {
// Styles common to both templates. DS_SETFONT goes with the typeface and point size each template
// gives after its dimensions; WS_VISIBLE is left out because only the main window adds it.
constexpr std::uint32_t kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
}  // namespace

// The templates read as tables, one control a line.
// clang-format off
const DialogTemplate& ConvertDialogTemplate() {
    using enum ControlClass;
    // Built once, on the first call, and returned by reference, so it stays valid for the life of
    // the program. Row order matters: WS_GROUP on IDC_TO_TRADITIONAL opens a group that lasts
    // until the next WS_GROUP row, sourceLabel, and automatic radio buttons exclude each other
    // only within one group. Moving IDC_TO_SIMPLIFIED below that label would let both directions
    // be checked at once. The labels and the frame share the id -1, so they can't be told apart by
    // id.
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
    // The last column is filled only for appIcon, which has a null text and takes its picture from
    // IDI_APP. SS_NOPREFIX makes an ampersand in the version line show as itself instead of
    // underlining the next letter.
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
        // The ampersand in this text makes A the menu item's mnemonic.
        case IDS_ABOUT_MENU:
            return "关于 字桥(&A)...";
        default:
            return {};
    }
}

namespace {

// The widths are minimums with zero padding: 0xA pads to "0x0A" as a single byte and to "0x000A"
// as a pair. Even a full 32-bit value needs only 11 bytes with its terminator, so 16 suffice.
ByteString Code(unsigned code, bool pair) {
    char text[16];
    std::snprintf(text, sizeof text, pair ? "0x%04X" : "0x%02X", code);
    return text;
}

ByteString Place(std::uint64_t line, std::uint64_t column) {
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

}  // namespace

// Builds one sentence giving the reason for the doubt, between a fixed opening and the closing
// question. The switch has no default, so a new Suspicion value needs its own case or the question
// will give no reason.
ByteString InputQuestionText(const InputFindings& findings, ConversionDirection direction) {
    const DirectionRules& rules = RulesOf(direction);
    const ByteString set = rules.sourceSet;
    ByteString text = "\n 源文件";
    switch (findings.suspicion) {
        case Suspicion::Utf8ByteOrderMark:
            text += "以 UTF-8 的字节顺序标记开头,不是 " + set + " 文本。";
            break;
        case Suspicion::Utf16ByteOrderMark:
            text += "以 UTF-16 的字节顺序标记开头,不是 " + set + " 文本。";
            break;
        case Suspicion::Utf8:
            text += "像是 UTF-8 文本,不是 " + set + "。";
            break;
        // This case and the next name both sets outright instead of using the direction's source
        // set, so each sentence fits only one direction: this one a run that expects BIG5, the
        // next a run that expects GB2312.
        case Suspicion::AlreadyGb2312:
            text += "像是已经是 GB2312 文本,不是 BIG5。";
            break;
        case Suspicion::AlreadyBig5:
            text += "像是已经是 BIG5 文本,不是 GB2312。";
            break;
        case Suspicion::None:
            text += "不全是 " + set + " 文本: 有 " + std::to_string(findings.malformed) + " 处不是";
            if (findings.first) {
                text += findings.malformed == 1 ? ",在" : ",第一处在";
                text += Place(findings.first->line, findings.first->column) + " (" +
                        Code(findings.first->code, findings.first->pair) + ")";
            }
            text += "。";
            if (findings.cleanInOtherSet) {
                // By direction: the other set, and the choice that converts it.
                const char* const other[] = {"它是 BIG5 文本,应选「简体字」。",
                                             "它是 GB2312 文本,应选「繁体字」。"};
                // Indexed by direction, so the order of the two sentences must follow the enum's
                // values, as in kMissingTableText. The first serves a run to traditional, whose
                // source turned out to be BIG5.
                text += other[rules.direction];
            }
            break;
    }
    return text + "\n\n 仍然转换吗? ";
}

// Ends in a question only when something was lost; with a count of zero it is a plain statement
// that needs no answer.
ByteString ConvertedText(const Losses& losses) {
    ByteString text = kConvertedText;
    if (losses.count == 0) return text;
    return text + "\n\n 有 " + std::to_string(losses.count) +
           " 个字符在目标字符集里没有对应的字,已换成全角空格。\n 要看这些字符的清单吗? ";
}

ByteString LossListText(const Losses& losses, ConversionDirection direction) {
    // Lost codes belong to the source set, which is BIG5 when the run goes to simplified.
    const bool big5 = RulesOf(direction).direction == ToSimplified;
    ByteString text;
    for (const LostCharacter& lost : losses.first) {
        text += Place(lost.line, lost.column) + ": ";
        // A code with no displayable character comes back empty, and the line then shows just its
        // place and hexadecimal value.
        const ByteString shown = CharacterOfCode(lost.code, big5);
        if (!shown.empty()) text += shown + " ";
        text += Code(lost.code, true) + "\n";
    }
    // The list may hold fewer entries than the total. With 250 lost and 100 listed, the last line
    // reports 150 more; testing first keeps the subtraction from going below zero.
    if (losses.count > losses.first.size())
        text += "还有 " + std::to_string(losses.count - losses.first.size()) + " 个没有列出。\n";
    return text;
}

}  // namespace ziqiao
