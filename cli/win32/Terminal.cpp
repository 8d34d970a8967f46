#include "cli/Terminal.h"

#include "platform/win32/Utf16.h"

// The program writes UTF-8 and sets its console to it, whatever the
// system's code page: a name is shown as its UTF-8 text where it is that.
namespace ziqiao::cli {
namespace {

// The code point of the well-formed UTF-8 sequence at `at`, and its length;
// 0 for none.
std::size_t Decode(const ByteString& s, std::size_t at, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[at]);
    std::size_t n = 0;
    char32_t least = 0;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - at < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::size_t PrintableAt(const ByteString& s, std::size_t at) {
    char32_t c = 0;
    const std::size_t n = Decode(s, at, c);
    if (n == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if (c > 0xFFFF) return n;  // beyond what the system's character types describe
    const auto unit = static_cast<wchar_t>(c);
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) return 0;
    return (type & C1_DEFINED) != 0 && (type & C1_CNTRL) == 0 ? n : 0;
}

}  // namespace ziqiao::cli
