#include "InputCheck.h"

namespace ziqiao::cli {
namespace {

// Fewer pairs than this prove nothing about which double-byte set it is.
constexpr std::size_t kEnoughPairs = 32;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Utf8Shape {
    bool valid = true;
    std::size_t multiByte = 0;
};

Utf8Shape ShapeAsUtf8(std::span<const unsigned char> s, bool whole) {
    Utf8Shape shape;
    std::size_t j = 0;
    while (j < s.size()) {
        const unsigned char b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;   // no overlong forms
            if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            shape.valid = false;
            return shape;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (j + k == s.size()) {
                shape.valid = shape.valid && !whole;
                return shape;
            }
            const unsigned char c = s[j + k];
            if (k == 1 ? (c < low || c > high) : !IsContinuation(c)) {
                shape.valid = false;
                return shape;
            }
        }
        ++shape.multiByte;
        j += length;
    }
    return shape;
}

struct PairShape {
    bool wellFormed = true;  // every byte from 0x80 on is in a pair of the set
    std::size_t pairs = 0;
    std::size_t big5Only = 0;  // pairs that GB2312 text never holds
};

bool IsBig5Trail(unsigned c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

PairShape ShapeAsBig5(std::span<const unsigned char> s, bool whole) {
    PairShape shape;
    for (std::size_t j = 0; j < s.size();) {
        const unsigned b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        if (j + 1 == s.size()) {
            shape.wellFormed = shape.wellFormed && !whole && b >= 0xA1 && b <= 0xFE;
            break;
        }
        const unsigned c = s[j + 1];
        if (b < 0xA1 || b > 0xFE || !IsBig5Trail(c)) {
            shape.wellFormed = false;
            break;
        }
        ++shape.pairs;
        // GB2312 has no trail below 0xA1, and no rows 0xAA..0xAF or 0xF8 on.
        shape.big5Only +=
            static_cast<std::size_t>(c <= 0x7E || (b >= 0xAA && b <= 0xAF) || b >= 0xF8);
        j += 2;
    }
    return shape;
}

PairShape ShapeAsGb2312(std::span<const unsigned char> s, bool whole) {
    PairShape shape;
    for (std::size_t j = 0; j < s.size();) {
        const unsigned b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        const bool lead = (b >= 0xA1 && b <= 0xA9) || (b >= 0xB0 && b <= 0xF7);
        if (j + 1 == s.size()) {
            shape.wellFormed = shape.wellFormed && !whole && lead;
            break;
        }
        const unsigned c = s[j + 1];
        if (!lead || c < 0xA1 || c > 0xFE) {
            shape.wellFormed = false;
            break;
        }
        ++shape.pairs;
        j += 2;
    }
    return shape;
}

bool StartsWith(std::span<const unsigned char> s, std::initializer_list<unsigned char> prefix) {
    if (s.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const unsigned char c : prefix)
        if (s[i++] != c) return false;
    return true;
}

}  // namespace

Suspicion CheckInput(std::span<const unsigned char> sample, bool whole,
                     ConversionDirection direction) {
    if (StartsWith(sample, {0xEF, 0xBB, 0xBF})) return Suspicion::Utf8ByteOrderMark;
    // Neither set has a pair with a trail byte 0xFF, nor a lead byte 0xFF.
    if (StartsWith(sample, {0xFF, 0xFE}) || StartsWith(sample, {0xFE, 0xFF}))
        return Suspicion::Utf16ByteOrderMark;

    const bool toSimplified = direction == ToSimplified;
    const PairShape big5 = ShapeAsBig5(sample, whole);
    const PairShape gb = ShapeAsGb2312(sample, whole);
    const PairShape& source = toSimplified ? big5 : gb;

    // Text that is also well-formed in the source set is left alone: there,
    // the source set is the likelier reading.
    const Utf8Shape utf8 = ShapeAsUtf8(sample, whole);
    if (utf8.valid && utf8.multiByte > 0 && !source.wellFormed) return Suspicion::Utf8;

    if (toSimplified) {
        // Real BIG5 text breaks GB2312's structure within a few characters:
        // its punctuation and about two in five hanzi have trails below 0xA1.
        if (gb.wellFormed && gb.pairs >= kEnoughPairs) return Suspicion::AlreadyGb2312;
    } else if (big5.wellFormed && big5.pairs >= kEnoughPairs && big5.big5Only >= 8 &&
               big5.big5Only * 10 >= big5.pairs) {
        // GB2312 text holds none of these pairs at all.
        return Suspicion::AlreadyBig5;
    }
    return Suspicion::None;
}

ByteString SuspicionText(Suspicion suspicion, ConversionDirection direction) {
    const ByteString source = direction == ToSimplified ? "BIG5" : "GB2312";
    switch (suspicion) {
        case Suspicion::None:
            return {};
        case Suspicion::Utf8ByteOrderMark:
            return "starts with a UTF-8 byte-order mark";
        case Suspicion::Utf16ByteOrderMark:
            return "starts with a UTF-16 byte-order mark";
        case Suspicion::Utf8:
            return "looks like UTF-8, not " + source;
        case Suspicion::AlreadyGb2312:
            return "looks like GB2312 already, not BIG5";
        case Suspicion::AlreadyBig5:
            return "looks like BIG5 already, not GB2312";
    }
    return {};
}

}  // namespace ziqiao::cli
