#include "cli/QuotedName.h"

#include <cwchar>
#include <cwctype>

namespace ziqiao::cli {
namespace {

// The length of the printable character at `s`, or 0 when it is a control
// character or not a character of the locale.
std::size_t PrintableAt(const ByteString& s, std::size_t at) {
    std::mbstate_t state{};
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, s.data() + at, s.size() - at, &state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 0;
    return std::iswprint(static_cast<wint_t>(c)) != 0 ? n : 0;
}

void AppendEscape(ByteString& out, unsigned char b) {
    static constexpr struct {
        unsigned char byte;
        char letter;
    } kNamed[] = {{'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'},
                  {'\r', 'r'}, {'\t', 't'}, {'\v', 'v'}};
    out += '\\';
    for (const auto& named : kNamed) {
        if (named.byte == b) {
            out += named.letter;
            return;
        }
    }
    out += static_cast<char>('0' + (b >> 6));
    out += static_cast<char>('0' + ((b >> 3) & 7));
    out += static_cast<char>('0' + (b & 7));
}

}  // namespace

ByteString QuotedName(const ByteString& name) {
    bool plain = true;
    for (std::size_t i = 0; i < name.size() && plain;) {
        const std::size_t n = PrintableAt(name, i);
        plain = n != 0;
        i += n;
    }
    if (plain) return name;

    ByteString out;
    bool inQuotes = false, inEscapes = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = PrintableAt(name, i);
        if (n != 0) {
            if (inEscapes) out += '\'';
            inEscapes = false;
            if (!inQuotes) out += '\'';
            inQuotes = true;
            if (name[i] == '\'')
                out += "'\\''";
            else
                out.append(name, i, n);
            i += n;
        } else {
            if (inQuotes) out += '\'';
            inQuotes = false;
            if (!inEscapes) out += "$'";
            inEscapes = true;
            AppendEscape(out, static_cast<unsigned char>(name[i]));
            ++i;
        }
    }
    if (inQuotes || inEscapes) out += '\'';
    return out;
}

}  // namespace ziqiao::cli
