/*
 * Turns a two-byte code, high byte first, into UTF-8 through code page 950 or 936; an invalid pair
 * gives an empty string.
 */
#include "platform/CodeCharacter.h"

#include "platform/win32/Utf16.h"

namespace ziqiao {

ByteString CharacterOfCode(unsigned code, bool big5) {
    const char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    wchar_t wide[4];
    const int n = MultiByteToWideChar(big5 ? 950 : 936, MB_ERR_INVALID_CHARS, in, 2, wide, 4);
    if (n <= 0) return {};
    return Utf8(std::wstring_view(wide, static_cast<std::size_t>(n)));
}

}  // namespace ziqiao
