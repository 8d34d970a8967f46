#include "cli/CharacterDisplay.h"

#include <string>
#include <vector>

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

bool AnyCode(unsigned char, unsigned char) { return true; }

constexpr UINT kOwnGb18030 = 0;

// The GB18030 code as UTF-8, or "" where it is no code or a private-use one.
ByteString OwnGb18030(unsigned code) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16 & 0xFF),
        static_cast<unsigned char>(code >> 8 & 0xFF), static_cast<unsigned char>(code & 0xFF)};
    const std::size_t length = code > 0xFFFF ? 4 : 2;
    std::u32string values;
    std::vector<BadCode> bad;
    MakeDecoder(SetId::Gb18030)->Decode({bytes + 4 - length, length}, true, values, bad);
    if (!bad.empty() || values.size() != 1 || (values[0] >= 0xE000 && values[0] <= 0xF8FF))
        return {};
    std::string utf8;
    std::vector<std::uint32_t> lost;
    MakeEncoder(SetId::Utf8)->Encode(values, true, utf8, lost);
    return ByteString(utf8);
}

}  // namespace

CharacterDisplay::CharacterDisplay() : m_gb18030(MakeEncoder(SetId::Gb18030)) {
    const Converter converters[2] = {{950, InBig5}, {936, InGb2312}};
    for (std::size_t i = 0; i < 2; ++i) {
        if (IsValidCodePage(converters[i].codePage))
            m_converters[i] = std::make_unique<Converter>(converters[i]);
    }
    // GB18030 through the program's own sets: the system's code page 54936
    // is not there everywhere (Wine).
    m_converters[2] = std::make_unique<Converter>(Converter{kOwnGb18030, AnyCode});
}

CharacterDisplay::~CharacterDisplay() = default;

ByteString CharacterDisplay::Shown(Converter& converter, unsigned code) {
    if (converter.codePage == kOwnGb18030) return OwnGb18030(code);
    const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16 & 0xFF),
                           static_cast<char>(code >> 8 & 0xFF), static_cast<char>(code & 0xFF)};
    const int length = code > 0xFFFF ? 4 : 2;
    const char* source = bytes + 4 - length;
    if (length == 2 && !converter.inSet(static_cast<unsigned char>(source[0]),
                                        static_cast<unsigned char>(source[1])))
        return {};
    wchar_t wide[4];
    const int n =
        MultiByteToWideChar(converter.codePage, MB_ERR_INVALID_CHARS, source, length, wide, 4);
    // All of the code as one character, or nothing; a character of the
    // user's own area has no face to show.
    const bool pair = n == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF;
    if ((n != 1 && !pair) || (wide[0] >= 0xE000 && wide[0] <= 0xF8FF)) return {};
    return Utf8(std::wstring_view(wide, static_cast<std::size_t>(n)));
}

}  // namespace ziqiao::cli
