#pragma once

#include <cstddef>
#include <cstdint>

// The layouts of the two code tables. An entry is two bytes, the output
// code lead byte first; entries are packed row by row with nothing else.
using ConversionTable = const unsigned char*;

namespace ziqiao::big5_to_gb {
// One row per BIG5 lead byte 0xA1..0xFE, one column per trail byte
// 0x40..0xFE (the 34 columns 0x7F..0xA0 included): 94 x 191 entries.
inline constexpr unsigned kFirstLead = 0xA1, kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
inline constexpr std::size_t kRows = 94, kColumns = 191;
inline constexpr std::size_t kSize = kRows * kColumns * 2;  // 35,908
inline constexpr unsigned char kFillerLead = 0xA1, kFillerTrail = 0xA1;

constexpr std::size_t Offset(unsigned lead, unsigned trail) {
    return 2 * ((lead - kFirstLead) * kColumns + (trail - kFirstTrail));
}
}  // namespace ziqiao::big5_to_gb

namespace ziqiao::gb_to_big5 {
// Rows 0..8 for the lead bytes 0xA1..0xA9, rows 9..87 for 0xB0..0xFE; the
// empty lead bytes 0xAA..0xAF have no rows. 94 columns, trail 0xA1..0xFE.
inline constexpr unsigned kFirstLead = 0xA1, kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0xA1, kLastTrail = 0xFE;
inline constexpr std::size_t kRows = 88, kColumns = 94;
inline constexpr std::size_t kSize = kRows * kColumns * 2;  // 16,544
inline constexpr unsigned char kFillerLead = 0xA1, kFillerTrail = 0x40;

constexpr bool HasRow(unsigned lead) {
    return (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xFE);
}
// Only for lead bytes that have a row (HasRow).
constexpr std::size_t Row(unsigned lead) { return lead <= 0xA9 ? lead - 0xA1 : lead - 0xA7; }
constexpr std::size_t Offset(unsigned lead, unsigned trail) {
    return 2 * (Row(lead) * kColumns + (trail - kFirstTrail));
}
}  // namespace ziqiao::gb_to_big5

namespace ziqiao {
// The two tables of one program, as its owner found them; null where missing.
struct ConversionTables {
    ConversionTable big5ToGb = nullptr;
    ConversionTable gbToBig5 = nullptr;
};
}  // namespace ziqiao

// The two directions of conversion. Any value but ToSimplified is taken
// as ToTraditional.
enum ConversionDirection : std::int32_t {
    ToTraditional = 0,  // GB2312 to BIG5
    ToSimplified = 1,   // BIG5 to GB2312
};

static_assert(ziqiao::big5_to_gb::kSize == 35908);
static_assert(ziqiao::gb_to_big5::kSize == 16544);
static_assert(ziqiao::big5_to_gb::Offset(0xB0, 0xEA) == 6070);
static_assert(ziqiao::gb_to_big5::Offset(0xB9, 0xFA) == 3562);
static_assert(ziqiao::gb_to_big5::Offset(0xB0, 0xA1) == 1692);
static_assert(ziqiao::big5_to_gb::Offset(0xFE, 0xFE) == 35906);
static_assert(ziqiao::gb_to_big5::Offset(0xFE, 0xFE) == 16542);
