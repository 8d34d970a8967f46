#include "LineConverter.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziqiao {
namespace {

// Skips bytes below 0x80; none of them can begin a pair.
inline std::size_t SkipAscii(const unsigned char* data, std::size_t j, std::size_t n) {
#if defined(__SSE2__)
    while (j + 16 <= n) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j))));
        if (high != 0) return j + static_cast<std::size_t>(std::countr_zero(high));
        j += 16;
    }
#else
    while (j + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, data + j, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
        j += 8;
    }
#endif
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
    static constexpr bool kHasEmptyRows = false;
    static const unsigned char* Entry(ConversionTable table, unsigned b, unsigned c) {
        return table + big5_to_gb::Offset(b, c);
    }
#if defined(__SSE2__)
    // Entry numbers of eight pairs; fits 16 bits (at most 17,953).
    static __m128i Index(__m128i lead, __m128i trail) {
        const __m128i row = _mm_mullo_epi16(lead, _mm_set1_epi16(big5_to_gb::kColumns));
        return _mm_sub_epi16(
            _mm_add_epi16(row, trail),
            _mm_set1_epi16(static_cast<short>(big5_to_gb::kFirstLead * big5_to_gb::kColumns +
                                              big5_to_gb::kFirstTrail)));
    }
#endif
};

struct ToTraditionalRules {
    static constexpr unsigned kMinTrail = 0xA1;
    static constexpr std::uint16_t kSpace = Pack(0xA1, 0xA1);
    static constexpr unsigned char kFiller[2] = {gb_to_big5::kFillerLead, gb_to_big5::kFillerTrail};
    static constexpr bool kHasEmptyRows = true;
#if defined(__SSE2__)
    static __m128i Index(__m128i lead, __m128i trail) {
        // Rows skip the six lead bytes 0xAA..0xAF, which never get here.
        const __m128i skip =
            _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0xAF)), _mm_set1_epi16(6));
        const __m128i row = _mm_sub_epi16(_mm_sub_epi16(lead, _mm_set1_epi16(0xA1)), skip);
        return _mm_add_epi16(_mm_mullo_epi16(row, _mm_set1_epi16(gb_to_big5::kColumns)),
                             _mm_sub_epi16(trail, _mm_set1_epi16(0xA1)));
    }
#endif
    // The empty rows 0xAA..0xAF have no entries of their own; b is 0xA1..0xFE here.
    static const unsigned char* Entry(ConversionTable table, unsigned b, unsigned c) {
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

#if defined(__SSE2__)
// Looks at the next sixteen bytes as eight pairs and replaces the leading
// ones that are pairs with entries (lead and trail in range, no 0xFF);
// returns how many, 0 to 8. While every pair before it qualified, each pair
// test passes, so the pairs fall on the even positions exactly where the
// byte-by-byte scan would find them.
template <typename Rules, bool kCount>
inline unsigned ReplacePairs(ConversionTable table, unsigned char* at, __m128i& lostLanes) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i lead = _mm_and_si128(bytes, _mm_set1_epi16(0xFF));
    const __m128i trail = _mm_srli_epi16(bytes, 8);
    const __m128i ff = _mm_set1_epi16(0xFF);
    __m128i ok =
        _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0xA0)), _mm_cmplt_epi16(lead, ff));
    ok = _mm_and_si128(
        ok, _mm_cmpgt_epi16(trail, _mm_set1_epi16(static_cast<short>(Rules::kMinTrail - 1))));
    ok = _mm_and_si128(ok, _mm_cmplt_epi16(trail, ff));
    if constexpr (Rules::kHasEmptyRows) {
        const __m128i empty = _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0xA9)),
                                            _mm_cmplt_epi16(lead, _mm_set1_epi16(0xB0)));
        ok = _mm_andnot_si128(empty, ok);
    }
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ok));
    const unsigned count = static_cast<unsigned>(std::countr_one(mask)) / 2;
    if (count == 0) return 0;

    // Look up all eight, lanes that failed the test at entry 0 so nothing is
    // read outside the table, then write back only the leading `count`.
    const __m128i index = _mm_and_si128(Rules::Index(lead, trail), ok);
    const auto lookup = [&](int i) {
        return static_cast<short>(Load16(table + 2 * static_cast<std::size_t>(i)));
    };
    const __m128i entries =
        _mm_setr_epi16(lookup(_mm_extract_epi16(index, 0)), lookup(_mm_extract_epi16(index, 1)),
                       lookup(_mm_extract_epi16(index, 2)), lookup(_mm_extract_epi16(index, 3)),
                       lookup(_mm_extract_epi16(index, 4)), lookup(_mm_extract_epi16(index, 5)),
                       lookup(_mm_extract_epi16(index, 6)), lookup(_mm_extract_epi16(index, 7)));
    const __m128i taken = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7),
                                          _mm_set1_epi16(static_cast<short>(count)));
    if constexpr (kCount) {
        constexpr std::uint16_t kFiller16 = Pack(Rules::kFiller[0], Rules::kFiller[1]);
        const __m128i filler =
            _mm_cmpeq_epi16(entries, _mm_set1_epi16(static_cast<short>(kFiller16)));
        const __m128i space =
            _mm_cmpeq_epi16(bytes, _mm_set1_epi16(static_cast<short>(Rules::kSpace)));
        const __m128i lost = _mm_andnot_si128(space, _mm_and_si128(filler, taken));
        // A lost lane is all ones, -1: subtracting counts it, lane by lane.
        lostLanes = _mm_sub_epi16(lostLanes, lost);
    }
    const __m128i out = _mm_or_si128(_mm_and_si128(taken, entries), _mm_andnot_si128(taken, bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
    return count;
}
#endif

template <typename Rules, bool kCount>
ScanResult Scan(ConversionTable table, unsigned char* data, std::size_t n) {
    std::size_t fillers = 0;
    std::size_t j = 0;
#if defined(__SSE2__)
    // Losses in runs of pairs, counted lane by lane and added up now and
    // then, before a 16-bit lane could overflow.
    __m128i lostLanes = _mm_setzero_si128();
    unsigned blocks = 0;
    const auto addUp = [&] {
        alignas(16) std::uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), lostLanes);
        for (std::uint16_t lane : lanes) fillers += lane;
        lostLanes = _mm_setzero_si128();
        blocks = 0;
    };
#endif
    while (j + 1 < n) {
#if defined(__SSE2__)
        // Runs of pairs eight at a time; the byte-by-byte step below takes
        // whatever broke the run, and the last few bytes of the span.
        if (j + 16 <= n) {
            const unsigned pairs = ReplacePairs<Rules, kCount>(table, data + j, lostLanes);
            if constexpr (kCount) {
                if (++blocks == 0xFFFF) addUp();
            }
            // A constant step for a whole run, so the next load's address
            // does not wait for this block's count.
            if (pairs == 8) {
                j += 16;
                continue;
            }
            j += 2 * pairs;
        }
#endif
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
#if defined(__SSE2__)
    if constexpr (kCount) addUp();
#endif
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
