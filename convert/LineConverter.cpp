#include "LineConverter.h"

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
    return j;
}

}  // namespace

ScanResult ScanToSimplified(ConversionTable table, unsigned char* data, std::size_t n) {
    std::size_t fillers = 0;
    std::size_t j = 0;
    while (j < n) {
        j = SkipAscii(data, j, n);
        if (j >= n) break;
        const unsigned b = data[j];
        if (b < 0xA1) {
            ++j;
            continue;
        }
        if (j + 1 == n) return {j, fillers};
        const unsigned c = data[j + 1];
        if (c < 0x40) {
            ++j;
            continue;
        }
        if (b != 0xFF && c != 0xFF) {
            const unsigned char* entry = table + big5_to_gb::Offset(b, c);
            const unsigned char lead = entry[0], trail = entry[1];
            fillers += static_cast<std::size_t>(lead == big5_to_gb::kFillerLead &&
                                                trail == big5_to_gb::kFillerTrail &&
                                                !(b == 0xA1 && c == 0x40));
            data[j] = lead;
            data[j + 1] = trail;
        }
        j += 2;
    }
    return {j, fillers};
}

ScanResult ScanToTraditional(ConversionTable table, unsigned char* data, std::size_t n) {
    std::size_t fillers = 0;
    std::size_t j = 0;
    while (j < n) {
        j = SkipAscii(data, j, n);
        if (j >= n) break;
        const unsigned b = data[j];
        if (b < 0xA1) {
            ++j;
            continue;
        }
        if (j + 1 == n) return {j, fillers};
        const unsigned c = data[j + 1];
        if (c < 0xA1) {
            ++j;
            continue;
        }
        if (b != 0xFF && c != 0xFF) {
            unsigned char lead = gb_to_big5::kFillerLead, trail = gb_to_big5::kFillerTrail;
            if (gb_to_big5::HasRow(b)) {
                const unsigned char* entry = table + gb_to_big5::Offset(b, c);
                lead = entry[0];
                trail = entry[1];
            }
            fillers += static_cast<std::size_t>(lead == gb_to_big5::kFillerLead &&
                                                trail == gb_to_big5::kFillerTrail &&
                                                !(b == 0xA1 && c == 0xA1));
            data[j] = lead;
            data[j + 1] = trail;
        }
        j += 2;
    }
    return {j, fillers};
}

}  // namespace ziqiao
