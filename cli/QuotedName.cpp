/*
 * Builds one shell word from a name in two passes: the first returns the name untouched if
 * PrintableAt accepts every character, the second writes alternating '...' runs for printable
 * characters and $'...' runs for other bytes.
 */
#include "cli/QuotedName.h"

#include "cli/Terminal.h"

namespace ziqiao::cli {
namespace {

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
    // Three octal digits, the top two bits first: 0x1B gives 0, 3 and 3, so \033.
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
    // At most one of these is set, since each branch closes the other's run before it opens its
    // own.
    bool inQuotes = false, inEscapes = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = PrintableAt(name, i);
        if (n != 0) {
            if (inEscapes) out += '\'';
            inEscapes = false;
            if (!inQuotes) out += '\'';
            inQuotes = true;
            // A single quote cannot stand inside '...', so the run is closed, an escaped quote
            // written and the run reopened; inQuotes stays true.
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
            // PrintableAt gave no length here, so one byte is escaped and the next is tested
            // afresh.
            AppendEscape(out, static_cast<unsigned char>(name[i]));
            ++i;
        }
    }
    if (inQuotes || inEscapes) out += '\'';
    return out;
}

}  // namespace ziqiao::cli
