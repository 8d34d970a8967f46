#include "cli/CharacterDisplay.h"

#include "platform/win32/Utf16.h"

// Through the system's code pages 950 and 936, kept to the ranges of BIG5
// and GB2312 themselves (936 is GBK, 950 has extensions of its own), into
// UTF-8, which the program sets its console to.
namespace ziqiao::cli {

struct CharacterDisplay::Converter {
    UINT codePage;
    bool (*inSet)(unsigned char lead, unsigned char trail);
};

namespace {

bool InBig5(unsigned char lead, unsigned char trail) {
    return lead >= 0xA1 && lead <= 0xF9 &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

bool InGb2312(unsigned char lead, unsigned char trail) {
    return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
}

}  // namespace

CharacterDisplay::CharacterDisplay() {
    const Converter converters[2] = {{950, InBig5}, {936, InGb2312}};
    for (std::size_t i = 0; i < 2; ++i) {
        if (IsValidCodePage(converters[i].codePage))
            m_converters[i] = std::make_unique<Converter>(converters[i]);
    }
}

CharacterDisplay::~CharacterDisplay() = default;

ByteString CharacterDisplay::Shown(Converter& converter, unsigned code) {
    const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    if (!converter.inSet(static_cast<unsigned char>(pair[0]), static_cast<unsigned char>(pair[1])))
        return {};
    wchar_t wide[4];
    const int n = MultiByteToWideChar(converter.codePage, MB_ERR_INVALID_CHARS, pair, 2, wide, 4);
    // All of the pair as one character, or nothing; a character of the user's
    // own area has no face to show.
    if (n != 1 || (wide[0] >= 0xE000 && wide[0] <= 0xF8FF)) return {};
    return Utf8(std::wstring_view(wide, 1));
}

}  // namespace ziqiao::cli
