/*
 * Words the findings of a source check for the user, in the user's language. The name of the
 * expected character set comes from the rules of the direction, so both functions must get the
 * direction the check was made for. They only build text: printing it is left to the caller.
 */
#include "cli/InputCheck.h"

#include <cstdio>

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
    return {};
}

// Up to three parts are joined: the count, the first place if one is recorded, and a hint when the
// other set fits.
ByteString MalformedText(const SourceCheck& check, ConversionDirection direction) {
    const ByteString set = RulesOf(direction).sourceSet;
    const std::uint64_t n = check.MalformedCount();
    ByteString text =
        Format(_("not clean %s: %s place outside it", "not clean %s: %s places outside it", n),
               {set, std::to_string(n)});
    if (const auto& first = check.First()) {
        char code[16];
        // A pair prints with four hex digits, as 0x8140, a single byte with two, as 0xFF.
        std::snprintf(code, sizeof code, first->pair ? "0x%04X" : "0x%02X", first->code);
        text += Format(n == 1 ? _(", at line %s, column %s (%s)")
                              : _(", the first at line %s, column %s (%s)"),
                       {std::to_string(first->line), std::to_string(first->column), code});
    }
    if (check.CleanInOtherSet()) {
        // By direction: the other set, which the source is clean text of.
        const char* const otherClean[] = {_("; it is clean BIG5 text, which -s converts"),
                                          _("; it is clean GB2312 text, which -t converts")};
        // Index 0 is the direction that reads GB2312, index 1 the one that reads BIG5, so the
        // hints must keep that order.
        text += otherClean[RulesOf(direction).direction];
    }
    return text;
}

}  // namespace ziqiao::cli
