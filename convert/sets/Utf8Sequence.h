#pragma once

#include <cstddef>

namespace ziqiao {

// The length of the valid UTF-8 sequence at `in`, of `n` bytes, as the strict
// decoder takes it: no overlong form, no surrogate, nothing above U+10FFFF.
// 0 when it is not valid, or not yet whole; `begun` says which.
inline unsigned Utf8SequenceLength(const unsigned char* in, std::size_t n, bool& begun) {
    const unsigned b = in[0];
    unsigned length = 0, low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    }
    begun = false;
    if (length == 0) return 0;
    for (unsigned k = 1; k < length; ++k) {
        if (k == n) {
            begun = true;
            return 0;
        }
        const unsigned c = in[k];
        if (c < (k == 1 ? low : 0x80u) || c > (k == 1 ? high : 0xBFu)) return 0;
    }
    return length;
}

}  // namespace ziqiao
