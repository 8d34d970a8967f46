#pragma once

#include <cstddef>

#include "convert/ConversionTable.h"
#include "convert/PairScan.h"

// Everything that differs between the two directions, as data: whoever
// needs to know which way a conversion goes looks it up here.
namespace ziqiao {

struct DirectionRules {
    ConversionDirection direction;
    const char* resourceName;                  // the resource of its table
    ConversionTable ConversionTables::*table;  // that table among the two
    std::size_t tableSize;
    // A pair is a lead byte followed by a trail byte in these ranges; the
    // scan reads a byte above them (0xFF) as outside both tables.
    unsigned minLead, maxLead;
    unsigned minTrail, maxTrail;
    unsigned space;   // the source set's own ideographic space, lead byte first
    unsigned filler;  // the entry of a code without counterpart: the output set's space
    const char* sourceSet;
    const char* targetSet;
    // A source character may have several forms in the target set, which
    // only the word can choose between.
    bool formsDependOnWord;
    ScanResult (*scan)(ConversionTable, unsigned char*, std::size_t);
    void (*convertLine)(ConversionTable, unsigned char*, std::size_t);
    PairTable (*pairTable)(ConversionTable);
};

inline constexpr DirectionRules kGbToBig5Rules{
    ToTraditional,
    "GBTOBIG",
    &ConversionTables::gbToBig5,
    gb_to_big5::kSize,
    gb_to_big5::kFirstLead,
    gb_to_big5::kLastLead,
    gb_to_big5::kFirstTrail,
    gb_to_big5::kLastTrail,
    0xA1A1,
    gb_to_big5::kFillerLead << 8 | gb_to_big5::kFillerTrail,
    "GB2312",
    "BIG5",
    true,
    &ScanToTraditional,
    &ConvertLineToTraditional,
    &PairTable::ToTraditional,
};

inline constexpr DirectionRules kBig5ToGbRules{
    ToSimplified,
    "BIGTOGB",
    &ConversionTables::big5ToGb,
    big5_to_gb::kSize,
    big5_to_gb::kFirstLead,
    big5_to_gb::kLastLead,
    big5_to_gb::kFirstTrail,
    big5_to_gb::kLastTrail,
    0xA140,
    big5_to_gb::kFillerLead << 8 | big5_to_gb::kFillerTrail,
    "BIG5",
    "GB2312",
    false,
    &ScanToSimplified,
    &ConvertLineToSimplified,
    &PairTable::ToSimplified,
};

// Indexed by the direction's value.
inline constexpr DirectionRules kDirectionRules[] = {kGbToBig5Rules, kBig5ToGbRules};

constexpr const DirectionRules& RulesOf(ConversionDirection direction) {
    return kDirectionRules[direction == ToSimplified];
}

static_assert(RulesOf(ToTraditional).direction == ToTraditional);
static_assert(RulesOf(ToSimplified).direction == ToSimplified);

}  // namespace ziqiao
