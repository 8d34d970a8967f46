#include "LineConverter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ziqiao {
namespace {

// Skips bytes below 0x80 eight at a time; none of them can begin a pair.
inline std::size_t SkipAscii(const unsigned char* data, std::size_t j, std::size_t n) {
    while (j + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, data + j, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
        j += 8;
    }
    while (j < n && data[j] < 0x80) ++j;
    return j;
}

// Two bytes as one number, in memory order, for branch-free comparisons.
inline std::uint16_t Load16(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
constexpr std::uint16_t Pack(unsigned char first, unsigned char second) {
    const unsigned char bytes[2] = {first, second};
    return std::bit_cast<std::uint16_t>(bytes);
}

// Both directions share the loop; they differ in the trail test, the
// lookup and which source code is the ideographic space.
struct ToSimplifiedRules {
    static constexpr unsigned kMinTrail = 0x40;
    static constexpr std::uint16_t kSpace = Pack(0xA1, 0x40);
    static constexpr unsigned char kFiller[2] = {big5_to_gb::kFillerLead, big5_to_gb::kFillerTrail};
    static const unsigned char* Entry(ConversionTable table, unsigned b, unsigned c) {
        return table + big5_to_gb::Offset(b, c);
    }
};

struct ToTraditionalRules {
    static constexpr unsigned kMinTrail = 0xA1;
    static constexpr std::uint16_t kSpace = Pack(0xA1, 0xA1);
    static constexpr unsigned char kFiller[2] = {gb_to_big5::kFillerLead, gb_to_big5::kFillerTrail};
    static const unsigned char* Entry(ConversionTable table, unsigned b, unsigned c) {
        // The empty rows 0xAA..0xAF have no entries of their own.
        // b is 0xA1..0xFE here.
        if (b - 0xAAu < 6u) [[unlikely]]
            return kFiller;
        return table + gb_to_big5::Offset(b, c);
    }
};

template <typename Rules, bool kCount>
inline void Replace(ConversionTable table, unsigned char* at, unsigned b, unsigned c,
                    std::size_t& fillers) {
    constexpr std::uint16_t kFiller16 = Pack(Rules::kFiller[0], Rules::kFiller[1]);
    const std::uint16_t entry = Load16(Rules::Entry(table, b, c));
    if constexpr (kCount) {
        const std::uint16_t source = Load16(at);
        fillers += static_cast<std::size_t>((entry == kFiller16) & (source != Rules::kSpace));
    }
    std::memcpy(at, &entry, 2);
}

template <typename Rules, bool kCount>
ScanResult Scan(ConversionTable table, unsigned char* data, std::size_t n) {
    std::size_t fillers = 0;
    std::size_t j = 0;
    while (j + 1 < n) {
        const unsigned b = data[j];
        const unsigned c = data[j + 1];
        if ((b >= 0xA1) & (c >= Rules::kMinTrail)) {
            // A byte 0xFF is outside both tables: such a pair stays as it is.
            if ((b != 0xFF) & (c != 0xFF)) Replace<Rules, kCount>(table, data + j, b, c, fillers);
            j += 2;
        } else if (b < 0x80) {
            j = SkipAscii(data, j, n);
        } else {
            ++j;
        }
    }
    // A last byte that could begin a pair waits for its trail.
    if (j + 1 == n && data[j] < 0xA1) ++j;
    return {j, fillers};
}

}  // namespace

ScanResult ScanToSimplified(ConversionTable table, unsigned char* data, std::size_t n) {
    return Scan<ToSimplifiedRules, true>(table, data, n);
}

ScanResult ScanToTraditional(ConversionTable table, unsigned char* data, std::size_t n) {
    return Scan<ToTraditionalRules, true>(table, data, n);
}

void ConvertLineToSimplified(ConversionTable table, unsigned char* data, std::size_t n) {
    Scan<ToSimplifiedRules, false>(table, data, n);
}

void ConvertLineToTraditional(ConversionTable table, unsigned char* data, std::size_t n) {
    Scan<ToTraditionalRules, false>(table, data, n);
}

}  // namespace ziqiao
