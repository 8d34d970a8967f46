/*
 * Turns one two-byte Big5 or GB2312 code into UTF-8 through iconv; a code that iconv refuses gives
 * an empty string.
 */
#include "platform/CodeCharacter.h"

#include <iconv.h>

namespace ziqiao {

ByteString CharacterOfCode(unsigned code, bool big5) {
    const iconv_t cd = iconv_open("UTF-8", big5 ? "BIG5" : "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // High byte first: 0xB0A1 goes in as B0, then A1.
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    const bool read = iconv(cd, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!read || inLeft != 0) return {};
    return ByteString(out, static_cast<std::size_t>(to - out));
}

}  // namespace ziqiao
