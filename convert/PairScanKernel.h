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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/ConversionTable.h"
#include "convert/Direction.h"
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
    // b >= 0xA1, c >= 0x40 here.
    static std::uint16_t Direct(ConversionTable table, unsigned b, unsigned c) {
        return Load16(table + big5_to_gb::Offset(b, c));
    }
    static constexpr bool kHasEmptyRows = false;
};

struct ToTraditionalRules : ScanRules<kGbToBig5Rules> {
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

// Converts the pairs that start in the 64 bytes at `p`; p[64] is read for
// a pair at the last byte. Returns the starts.
template <typename Rules, bool kCount, typename Classify, typename Lookup>
inline std::uint64_t Block(const Lookup& lookup, unsigned char* p, BlockCounts& counts) {
    const Masks m = Classify::template Run<Rules, kCount>(p);
    const unsigned next = p[64];
    const std::uint64_t trailNext =
        (m.trail >> 1) | (static_cast<std::uint64_t>(next >= Rules::kMinTrail) << 63);
    const std::uint64_t may = m.lead & trailNext;
    if (may == 0) return 0;
    const std::uint64_t starts = PairStarts(may);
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
    return starts;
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
        // The rest in a block of its own, padded with zero bytes, which
        // neither begin nor end a pair: so the end begins no pair either.
        const std::size_t rest = n - j;
        unsigned char block[128] = {};
        std::memcpy(block, data + j, rest);
        const std::uint64_t starts = Block<Rules, kCount, Classify>(lookup, block, counts);
        std::memcpy(data + j, block, rest);
        // A last byte that could begin a pair waits for its trail.
        const bool taken = rest >= 2 && ((starts >> (rest - 2)) & 1) != 0;
        if (!taken && data[n - 1] >= Rules::kMinLead) done = n - 1;
    }
    std::size_t lost = counts.fillers;
    if constexpr (kCount) {
        // The source's own spaces became the filler too, when the table says so.
        const unsigned char space[2] = {Rules::kSpaceLead, Rules::kSpaceTrail};
        if (lookup(space) == Rules::kFiller) lost -= counts.spaces;
    }
    return {done, lost};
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

}  // namespace kernel
}  // namespace
}  // namespace ziqiao
