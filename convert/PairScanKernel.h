#pragma once

// The block scan shared by every instruction set. Each file that includes
// this compiles it for its own instruction set, so all of it has internal
// linkage: no two files may share one copy of it.
//
// A block is 64 bytes at a position where the byte-by-byte scan would begin
// afresh. Its bytes are classified into bit masks (bit i for byte i): could
// lead a pair (>= 0xA1), could trail one. A byte may start a pair when it
// could lead and the next could trail; within a run of such bytes the scan
// takes every other one, from the run's first, so the pairs follow from the
// runs alone. A pair at the block's last byte takes the next block's first.
//
// A classifier gives a block's bytes as it holds them (Load) and the masks
// of the bytes at least, or equal to, a value; everything else is here.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/ConversionTable.h"
#include "convert/Direction.h"
#include "convert/PairScanCodes.h"
#include "convert/PairScanPaths.h"

namespace ziqiao {
namespace {
namespace kernel {

inline std::uint16_t Load16(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
constexpr std::uint16_t Pack(unsigned char first, unsigned char second) {
    const unsigned char bytes[2] = {first, second};
    return std::bit_cast<std::uint16_t>(bytes);
}

// A direction's rules as compile-time constants, so that every comparison
// of the scan is against an immediate.
template <const DirectionRules& kRules>
struct ScanRules {
    static constexpr unsigned char kMinLead = kRules.minLead;
    static constexpr unsigned char kMaxLead = kRules.maxLead;
    static constexpr unsigned char kMinTrail = kRules.minTrail;
    static constexpr unsigned char kMaxTrail = kRules.maxTrail;
    static constexpr unsigned char kSpaceLead = kRules.space >> 8;
    static constexpr unsigned char kSpaceTrail = kRules.space & 0xFF;
    static constexpr std::uint16_t kFiller = Pack(static_cast<unsigned char>(kRules.filler >> 8),
                                                  static_cast<unsigned char>(kRules.filler));
};

struct ToSimplifiedRules : ScanRules<kBig5ToGbRules> {
    static constexpr bool kSourceBig5 = true;
    // b >= 0xA1, c >= 0x40 here.
    static std::uint16_t Direct(ConversionTable table, unsigned b, unsigned c) {
        return Load16(table + big5_to_gb::Offset(b, c));
    }
    static constexpr bool kHasEmptyRows = false;
};

struct ToTraditionalRules : ScanRules<kGbToBig5Rules> {
    static constexpr bool kSourceBig5 = false;
    static std::uint16_t Direct(ConversionTable table, unsigned b, unsigned c) {
        // The rows GB2312 leaves empty have no entries of their own.
        if (b - 0xAAu < 6u) [[unlikely]]
            return kFiller;
        return Load16(table + gb_to_big5::Offset(b, c));
    }
    static constexpr bool kHasEmptyRows = true;
};

// The entry of a pair that passed the pair test, through the code table.
template <typename Rules>
struct DirectLookup {
    ConversionTable table;
    std::uint16_t operator()(const unsigned char* at) const {
        const unsigned b = at[0], c = at[1];
        // A byte above the ranges is outside the table: such a pair stays as it is.
        if ((b > Rules::kMaxLead) | (c > Rules::kMaxTrail)) [[unlikely]]
            return Load16(at);
        return Rules::Direct(table, b, c);
    }
};

// The same through the table of every two-byte value: one load.
struct ExpandedLookup {
    const std::uint16_t* entries;
    std::uint16_t operator()(const unsigned char* at) const { return entries[Load16(at)]; }
};

// What a block's classification gives, bit i for byte i of the 64.
struct Masks {
    std::uint64_t lead;        // >= the direction's least lead byte
    std::uint64_t trail;       // >= the direction's least trail byte
    std::uint64_t spaceLead;   // == the first byte of the source's space; only when counting
    std::uint64_t spaceTrail;  // == the second byte of the source's space; only when counting
};

constexpr std::uint64_t kEven = 0x5555555555555555ULL;
constexpr std::uint64_t kOdd = ~kEven;

// Pair starts among the bytes that may start one: every other bit of each
// run, from its first. Adding a run's first bit carries through the run and
// clears it, which marks the runs that begin on an even bit.
inline std::uint64_t PairStarts(std::uint64_t may) {
    const std::uint64_t first = may & ~(may << 1);
    const std::uint64_t evenRuns = may & ~(may + (first & kEven));
    return (evenRuns & kEven) | ((may ^ evenRuns) & kOdd);
}

struct BlockCounts {
    std::size_t fillers = 0;  // entries that are the filler
    std::size_t spaces = 0;   // pairs that are the source's own space
};

template <typename Rules, bool kCount, typename Classify>
inline Masks Classified(const typename Classify::Bytes& bytes) {
    Masks m{};
    m.lead = Classify::AtLeast(bytes, Rules::kMinLead);
    if constexpr (Rules::kMinTrail == Rules::kMinLead)
        m.trail = m.lead;
    else
        m.trail = Classify::AtLeast(bytes, Rules::kMinTrail);
    if constexpr (kCount) {
        m.spaceLead = Classify::Equal(bytes, Rules::kSpaceLead);
        m.spaceTrail = Classify::Equal(bytes, Rules::kSpaceTrail);
    }
    return m;
}

// The pairs that start in the block, from its masks and the byte after it.
template <typename Rules>
inline std::uint64_t StartsOf(const Masks& m, unsigned next) {
    const std::uint64_t trailNext =
        (m.trail >> 1) | (static_cast<std::uint64_t>(next >= Rules::kMinTrail) << 63);
    const std::uint64_t may = m.lead & trailNext;
    return may == 0 ? 0 : PairStarts(may);
}

// Converts the pairs at `starts` and counts them.
template <typename Rules, bool kCount, typename Lookup>
inline void ConvertStarts(const Lookup& lookup, unsigned char* p, std::uint64_t starts,
                          const Masks& m, unsigned next, BlockCounts& counts) {
    if (starts == 0) return;
    if constexpr (kCount) {
        const std::uint64_t spaceNext =
            (m.spaceTrail >> 1) | (static_cast<std::uint64_t>(next == Rules::kSpaceTrail) << 63);
        counts.spaces += static_cast<std::size_t>(std::popcount(starts & m.spaceLead & spaceNext));
    }
    std::size_t fillers = 0;
    for (std::uint64_t s = starts; s != 0; s &= s - 1) {
        unsigned char* at = p + std::countr_zero(s);
        const std::uint16_t entry = lookup(at);
        if constexpr (kCount) fillers += static_cast<std::size_t>(entry == Rules::kFiller);
        std::memcpy(at, &entry, 2);
    }
    counts.fillers += fillers;
}

// Converts the pairs that start in the 64 bytes at `p`; p[64] is read for
// a pair at the last byte. Returns the starts.
template <typename Rules, bool kCount, typename Classify, typename Lookup>
inline std::uint64_t Block(const Lookup& lookup, unsigned char* p, BlockCounts& counts) {
    const Masks m = Classified<Rules, kCount, Classify>(Classify::Load(p));
    const unsigned next = p[64];
    const std::uint64_t starts = StartsOf<Rules>(m, next);
    ConvertStarts<Rules, kCount>(lookup, p, starts, m, next, counts);
    return starts;
}

constexpr std::uint64_t Bit63(bool on) { return static_cast<std::uint64_t>(on) << 63; }

// The pairs at `starts` that the byte ranges alone do not show to be codes
// of the set, bit i for the pair at byte i: those the set's bits decide.
// Every start has a lead from 0xA1 on and a trail from 0x40 on, from 0xA1
// on where `kHighTrails`.
template <bool kBig5, bool kHighTrails, typename Classify>
inline std::uint64_t Unsure(const typename Classify::Bytes& b, std::uint64_t starts,
                            unsigned next) {
    const auto ge = [&](unsigned char v) { return Classify::AtLeast(b, v); };
    const auto eq = [&](unsigned char v) { return Classify::Equal(b, v); };
    const auto atTrail = [](std::uint64_t m, bool nextIn) { return (m >> 1) | Bit63(nextIn); };
    std::uint64_t unsure = atTrail(eq(0xFF), next == 0xFF);
    if constexpr (kBig5) {
        // Rows 0xA1..0xF9; trails 0x40..0x7E and 0xA1..0xFE; none in row
        // 0xA3 from 0xC0 on; rows 0xC7, 0xC8 and 0xF9 with gaps.
        if constexpr (!kHighTrails)
            unsure |= atTrail(ge(0x7F) & ~ge(0xA1), next >= 0x7F && next < 0xA1);
        unsure |= ge(0xFA) | (eq(0xA3) & atTrail(ge(0xC0), next >= 0xC0)) | eq(0xC7) | eq(0xC8) |
                  eq(0xF9);
    } else {
        // Rows 0xA1, 0xA3 and 0xB0..0xF7 are full but for 0xD7's end, from
        // 0xFA on; trails 0xA1..0xFE.
        if constexpr (!kHighTrails) unsure |= atTrail(~ge(0xA1), next < 0xA1);
        unsure |= ge(0xF8) | (eq(0xD7) & atTrail(ge(0xFA), next >= 0xFA)) |
                  ~(ge(0xB0) | eq(0xA1) | eq(0xA3));
    }
    return starts & unsure;
}

template <bool kBig5>
inline bool AllCodes(const unsigned char* p, std::uint64_t starts) {
    const CodeSet& set = kBig5 ? kBig5Codes : kGb2312Codes;
    // Without a branch a pair: these are mostly codes.
    unsigned all = 1;
    for (std::uint64_t s = starts; s != 0; s &= s - 1) {
        const unsigned char* at = p + std::countr_zero(s);
        all &= set.Bit(at[0], at[1]);
    }
    return all != 0;
}

// Whether the pairs at `starts`, of the scan in direction `Rules`, are all
// codes of the source set (or of the other).
template <typename Rules, bool kOther, typename Classify>
inline bool PairsAreCodes(const typename Classify::Bytes& b, const unsigned char* p,
                          std::uint64_t starts, unsigned next) {
    constexpr bool kBig5 = Rules::kSourceBig5 != kOther;
    constexpr bool kHighTrails = Rules::kMinTrail >= 0xA1;
    if constexpr (kOther && !Rules::kSourceBig5) {
        // Every GB2312 code is a BIG5 code but in BIG5's gap in row 0xA3 and
        // in its rows 0xC7 and 0xC8.
        const std::uint64_t highAt = (Classify::AtLeast(b, 0xC0) >> 1) | Bit63(next >= 0xC0);
        const std::uint64_t gaps = (Classify::Equal(b, 0xA3) & highAt) | Classify::Equal(b, 0xC7) |
                                   Classify::Equal(b, 0xC8);
        return AllCodes<true>(p, starts & gaps);
    } else {
        return AllCodes<kBig5>(p, Unsure<kBig5, kHighTrails, Classify>(b, starts, next));
    }
}

// Converts a block as Block does, when it is clean text of the source set:
// every byte from 0x80 on in a pair, every pair a code. Otherwise leaves it
// as it is and returns false. `at` is the block's offset in the span.
// Inlined into the loop, as the compiler does not always do by itself: its
// counts then stay in registers.
template <typename Rules, typename Classify, typename Lookup>
[[gnu::always_inline]] inline bool CheckedBlock(const Lookup& lookup, unsigned char* p,
                                                std::size_t at, BlockCounts& counts,
                                                CheckedPrefix& check, std::uint64_t& starts) {
    const typename Classify::Bytes bytes = Classify::Load(p);
    const unsigned next = p[64];
    const std::uint64_t high = Classify::AtLeast(bytes, 0x80);
    starts = 0;
    if (high != 0) {
        const Masks m = Classified<Rules, true, Classify>(bytes);
        starts = StartsOf<Rules>(m, next);
        if ((high & ~(starts | starts << 1)) != 0) return false;
        if (!PairsAreCodes<Rules, false, Classify>(bytes, p, starts, next)) return false;
        if (check.otherClean) {
            check.otherClean = PairsAreCodes<Rules, true, Classify>(bytes, p, starts, next);
            check.pairs += static_cast<std::uint64_t>(std::popcount(starts));
        }
        ConvertStarts<Rules, true>(lookup, p, starts, m, next, counts);
    }
    const std::uint64_t feeds = Classify::Equal(bytes, '\n');
    if (feeds != 0) {
        check.lines += static_cast<std::uint64_t>(std::popcount(feeds));
        check.lineStart = at + 64 - static_cast<std::size_t>(std::countl_zero(feeds));
    }
    return true;
}

// The rest of a span, under 65 bytes, in a block of its own padded with
// zero bytes, which neither begin nor end a pair: so the end begins no pair
// either.
struct Tail {
    unsigned char block[128] = {};
    unsigned char* data;
    std::size_t rest;
    Tail(unsigned char* at, std::size_t n) : data(at), rest(n) { std::memcpy(block, at, n); }
    void Back() const { std::memcpy(data, block, rest); }
};

template <typename Rules, bool kCount, typename Lookup>
ScanResult Counted(const Lookup& lookup, const BlockCounts& counts, std::size_t done) {
    std::size_t lost = counts.fillers;
    if constexpr (kCount) {
        // The source's own spaces became the filler too, when the table says so.
        const unsigned char space[2] = {Rules::kSpaceLead, Rules::kSpaceTrail};
        if (lookup(space) == Rules::kFiller) lost -= counts.spaces;
    }
    return {done, lost};
}

template <typename Rules, bool kCount, typename Classify, typename Lookup>
ScanResult Scan(const Lookup& lookup, unsigned char* data, std::size_t n) {
    BlockCounts counts;
    std::size_t j = 0;
    while (j + 65 <= n) {
        const std::uint64_t starts = Block<Rules, kCount, Classify>(lookup, data + j, counts);
        j += 64 + static_cast<std::size_t>(starts >> 63);
    }
    std::size_t done = n;
    if (j < n) {
        Tail tail(data + j, n - j);
        const std::uint64_t starts = Block<Rules, kCount, Classify>(lookup, tail.block, counts);
        tail.Back();
        // A last byte that could begin a pair waits for its trail.
        const bool taken = tail.rest >= 2 && ((starts >> (tail.rest - 2)) & 1) != 0;
        if (!taken && data[n - 1] >= Rules::kMinLead) done = n - 1;
    }
    return Counted<Rules, kCount>(lookup, counts, done);
}

// Scans as Scan does, counting, up to the first block that is not clean
// text of the source set; `check.clean` says where that is. A span that is
// clean to its end leaves no byte waiting for a trail.
template <typename Rules, typename Classify, typename Lookup>
ScanResult ScanChecked(const Lookup& lookup, unsigned char* data, std::size_t n,
                       CheckedPrefix& check) {
    BlockCounts counts;
    std::size_t j = 0;
    std::uint64_t starts = 0;
    while (j + 65 <= n) {
        if (!CheckedBlock<Rules, Classify>(lookup, data + j, j, counts, check, starts)) break;
        j += 64 + static_cast<std::size_t>(starts >> 63);
    }
    if (j + 65 > n && j < n) {
        Tail tail(data + j, n - j);
        if (CheckedBlock<Rules, Classify>(lookup, tail.block, j, counts, check, starts)) {
            tail.Back();
            j = n;
        }
    }
    check.clean = j;
    return Counted<Rules, true>(lookup, counts, j);
}

// The eight forms of one instruction set, chosen by the caller's arguments.
template <typename Classify>
ScanResult ScanWith(const detail::PairScanTables& t, unsigned char* data, std::size_t n,
                    bool count) {
    if (t.simplified) {
        if (t.expanded != nullptr) {
            const ExpandedLookup l{t.expanded};
            return count ? Scan<ToSimplifiedRules, true, Classify>(l, data, n)
                         : Scan<ToSimplifiedRules, false, Classify>(l, data, n);
        }
        const DirectLookup<ToSimplifiedRules> l{t.direct};
        return count ? Scan<ToSimplifiedRules, true, Classify>(l, data, n)
                     : Scan<ToSimplifiedRules, false, Classify>(l, data, n);
    }
    if (t.expanded != nullptr) {
        const ExpandedLookup l{t.expanded};
        return count ? Scan<ToTraditionalRules, true, Classify>(l, data, n)
                     : Scan<ToTraditionalRules, false, Classify>(l, data, n);
    }
    const DirectLookup<ToTraditionalRules> l{t.direct};
    return count ? Scan<ToTraditionalRules, true, Classify>(l, data, n)
                 : Scan<ToTraditionalRules, false, Classify>(l, data, n);
}

template <typename Classify>
ScanResult ScanCheckedWith(const detail::PairScanTables& t, unsigned char* data, std::size_t n,
                           CheckedPrefix& check) {
    const ExpandedLookup l{t.expanded};
    return t.simplified ? ScanChecked<ToSimplifiedRules, Classify>(l, data, n, check)
                        : ScanChecked<ToTraditionalRules, Classify>(l, data, n, check);
}

}  // namespace kernel
}  // namespace
}  // namespace ziqiao
