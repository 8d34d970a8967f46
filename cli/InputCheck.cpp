/*
 * Puts into words what a check of the input found: a suspicion about its encoding, or the places
 * that are no code of the source set. MalformedText builds its sentence from left to right, and
 * each later part brings its own leading comma or semicolon, so any of them may be left out. One
 * such part comes from WiderSetNote, which tries the first bad pair in wider sets. Nothing is kept
 * between calls.
 */
#include "cli/InputCheck.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cli/CharacterDisplay.h"
#include "cli/Messages.h"
#include "convert/Direction.h"

namespace ziqiao::cli {

ByteString SuspicionText(Suspicion suspicion, ConversionDirection direction) {
    const ByteString source = RulesOf(direction).sourceSet;
    switch (suspicion) {
        case Suspicion::None:
            return {};
        case Suspicion::Utf8ByteOrderMark:
            return _("starts with a UTF-8 byte-order mark");
        case Suspicion::Utf16ByteOrderMark:
            return _("starts with a UTF-16 byte-order mark");
        case Suspicion::Utf8:
            return Format(_("looks like UTF-8, not %s"), source);
        case Suspicion::AlreadyGb2312:
            return _("looks like GB2312 already, not BIG5");
        case Suspicion::AlreadyBig5:
            return _("looks like BIG5 already, not GB2312");
    }
    // Reached only by a value that is no enumerator; without a default label the compiler can warn
    // of a case left out.
    return {};
}

const char* SetTitle(SetId set) {
    switch (set) {
        case SetId::Cp950:
            return _("code page 950");
        case SetId::Big5Hkscs:
            return "Big5-HKSCS";
        case SetId::Gbk:
            return "GBK";
        case SetId::Gb18030:
            return "GB18030";
        default:
            return SetName(set);
    }
}

ByteString WiderSetNote(unsigned code, SetId from) {
    static constexpr SetId kBig5Family[] = {SetId::Cp950, SetId::Big5Hkscs};
    static constexpr SetId kGbFamily[] = {SetId::Gbk, SetId::Gb18030};
    // Stays empty for a set with no wider relatives here, so the loop is skipped and the note is
    // empty.
    std::span<const SetId> family;
    if (from == SetId::Big5 || from == SetId::Cp950) family = kBig5Family;
    if (from == SetId::Gb2312 || from == SetId::Gbk) family = kGbFamily;
    // 0xF9D8 becomes F9 D8, lead byte first, as it stands in the file.
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code & 0xFF)};
    for (const SetId set : family) {
        // Code page 950 is itself in the Big5 family, so from there only Big5-HKSCS is tried; the
        // first set that reads the code wins.
        if (set == from) continue;
        std::u32string values;
        std::vector<BadCode> bad;
        MakeDecoder(set)->Decode(bytes, true, values, bad);
        // A private-use character is no reading of a code.
        if (!bad.empty() || values.empty() || (values[0] >= 0xE000 && values[0] <= 0xF8FF))
            continue;
        char shown[16];
        std::snprintf(shown, sizeof shown, "0x%04X", code);
        CharacterDisplay display;
        ByteString character;
        display.AppendValue(character, values[0]);
        return Format(_("; %s is %s's %s: --from %s converts it"),
                      {shown, SetTitle(set), character, SetName(set)});
    }
    return {};
}

ByteString MalformedText(const SourceCheck& check, ConversionDirection direction) {
    const ByteString set = RulesOf(direction).sourceSet;
    const std::uint64_t n = check.MalformedCount();
    ByteString text =
        Format(_("not clean %s: %s place outside it", "not clean %s: %s places outside it", n),
               {set, std::to_string(n)});
    if (const auto& first = check.First()) {
        char code[16];
        // A pair prints as four digits, such as 0x8140, a lone byte as two, such as 0x80.
        std::snprintf(code, sizeof code, first->pair ? "0x%04X" : "0x%02X", first->code);
        text += Format(n == 1 ? _(", at line %s, column %s (%s)")
                              : _(", the first at line %s, column %s (%s)"),
                       {std::to_string(first->line), std::to_string(first->column), code});
    }
    // WiderSetNote splits its code into two bytes, so a lone byte is not passed to it.
    if (const auto& first = check.First(); first && first->pair)
        text += WiderSetNote(first->code, direction == ToSimplified ? SetId::Big5 : SetId::Gb2312);
    if (check.CleanInOtherSet()) {
        // By direction: the other set, which the source is clean text of.
        const char* const otherClean[] = {_("; it is clean BIG5 text, which -s converts"),
                                          _("; it is clean GB2312 text, which -t converts")};
        text += otherClean[RulesOf(direction).direction];
    }
    return text;
}

}  // namespace ziqiao::cli
