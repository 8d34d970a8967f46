/*
 * Turns a character code into the terminal's own character set through iconv, with one converter
 * opened per source set. The terminal's set comes from nl_langinfo, so setlocale must have run
 * before construction.
 */
#include "cli/CharacterDisplay.h"

#include <iconv.h>
#include <langinfo.h>

namespace ziqiao::cli {

struct CharacterDisplay::Converter {
    iconv_t iconv;
    ~Converter() { ::iconv_close(iconv); }
};

CharacterDisplay::CharacterDisplay() : m_gb18030(MakeEncoder(SetId::Gb18030)) {
    const char* terminal = ::nl_langinfo(CODESET);
    const char* sources[3] = {"BIG5", "GB2312", "GB18030"};
    for (std::size_t i = 0; i < 3; ++i) {
        const iconv_t converter = ::iconv_open(terminal, sources[i]);
        // iconv_open reports failure as -1, not null; the slot then stays empty and the other sets
        // still work.
        if (converter != reinterpret_cast<iconv_t>(-1))
            m_converters[i].reset(new Converter{converter});
    }
}

CharacterDisplay::~CharacterDisplay() = default;

ByteString CharacterDisplay::Shown(Converter& converter, unsigned code) {
    char source[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16 & 0xFF),
                      static_cast<char>(code >> 8 & 0xFF), static_cast<char>(code & 0xFF)};
    // Two-byte codes sit in the low half: 0xA4A4 is read from source[2] on, 0x81308130 from
    // source[0].
    const std::size_t length = code > 0xFFFF ? 4 : 2;
    char shown[16];
    char* in = source + 4 - length;
    char* out = shown;
    std::size_t inLeft = length, outLeft = sizeof shown;
    ::iconv(converter.iconv, nullptr, nullptr, nullptr, nullptr);
    // All of the pair as one character, or nothing.
    if (::iconv(converter.iconv, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 && ::iconv(converter.iconv, nullptr, nullptr, &out, &outLeft) == 0 &&
        out != shown)
        return ByteString(shown, static_cast<std::size_t>(out - shown));
    return {};
}

}  // namespace ziqiao::cli
