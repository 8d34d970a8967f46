#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "convert/sets/CharacterSet.h"

namespace ziqiao {

// Copies the ASCII bytes at the start of `in` to `out` as values, eight at a
// time while it can; returns how many.
inline std::size_t WidenAscii(const unsigned char* in, std::size_t n, char32_t* out) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if (word & 0x8080808080808080u) break;
        for (std::size_t k = 0; k < 8; ++k) out[i + k] = in[i + k];
    }
    for (; i < n && in[i] < 0x80; ++i) out[i] = in[i];
    return i;
}

// The same the other way: the values below 0x80 at the start of `in`.
inline std::size_t NarrowAscii(const char32_t* in, std::size_t n, char* out) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        if ((in[i] | in[i + 1] | in[i + 2] | in[i + 3]) >= 0x80) break;
        for (std::size_t k = 0; k < 4; ++k) out[i + k] = static_cast<char>(in[i + k]);
    }
    for (; i < n && in[i] < 0x80; ++i) out[i] = static_cast<char>(in[i]);
    return i;
}

// The forms the generated tables (tables/*.inc) take.
struct SingleCode {
    std::uint8_t byte;
    char32_t value;
};
struct CodeRun {
    std::uint16_t first;  // consecutive codes of one lead byte
    std::uint16_t count;
};
struct CodeSequence {
    std::uint16_t code;
    char32_t first, second;
};
struct Equivalent {
    char32_t lacked, written;  // a set that lacks the first writes the second
};
struct FourByteRun {
    std::uint32_t index;  // linear, from 0x81308130
    char32_t first;
    std::uint32_t count;
};

struct DoubleByteData {
    std::span<const SingleCode> single;
    std::span<const CodeRun> runs;
    std::span<const char32_t> chars;
    std::span<const std::uint16_t> decodeOnly;
    std::span<const CodeSequence> sequences;
    std::uint16_t filler;                   // the set's ideographic space
    std::span<const FourByteRun> fourByte;  // GB18030 only
};

// A set of single bytes and two-byte codes (lead 0x81..0xFE, trail
// 0x40..0xFE), and for GB18030 its four-byte codes: both directions, built
// once from the generated data and shared by every converter.
class DoubleByteSet {
public:
    explicit DoubleByteSet(const DoubleByteData& data);

    std::unique_ptr<Decoder> MakeDecoder() const;
    std::unique_ptr<Encoder> MakeEncoder() const;

private:
    friend class DoubleByteDecoder;
    friend class DoubleByteEncoder;
    static constexpr char32_t kSequence = 0x80000000;  // | index into m_sequences
    static constexpr std::size_t kTrails = 192;        // 0x40..0xFF

    static std::size_t Slot(unsigned lead, unsigned trail) {
        return (lead - 0x81) * kTrails + (trail - 0x40);
    }
    // The four-byte code's value, or 0.
    char32_t FourByte(std::uint32_t index) const;
    // The four-byte code of a value no shorter code has, or none.
    bool FourByteOf(char32_t value, unsigned char out[4]) const;

    std::array<char32_t, 128> m_single{};  // 0x80..0xFF
    std::vector<char32_t> m_double;        // Slot(); 0 for no code
    std::vector<std::uint16_t> m_bmp;      // value -> code; < 0x100 a single byte
    std::vector<std::pair<char32_t, std::uint16_t>> m_beyond;  // beyond the BMP, sorted
    std::span<const CodeSequence> m_sequences;
    std::span<const FourByteRun> m_fourByte;
    std::vector<FourByteRun> m_fourByteByValue;
    std::uint16_t m_filler;
};

}  // namespace ziqiao
