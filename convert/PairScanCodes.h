#pragma once

#include <array>
#include <cstdint>

// The codes of the two double-byte sets, a bit each: what clean text of a
// set may hold, for the whole-input check and the scan that checks as it
// converts.
namespace ziqiao {

struct CodeSet {
    std::array<std::uint64_t, 1024> codes{};

    constexpr void Add(unsigned lead, unsigned from, unsigned to) {
        for (unsigned t = from; t <= to; ++t) {
            const unsigned code = lead << 8 | t;
            codes[code >> 6] |= std::uint64_t{1} << (code & 63);
        }
    }
    constexpr void Remove(unsigned lead, unsigned from, unsigned to) {
        for (unsigned t = from; t <= to; ++t) {
            const unsigned code = lead << 8 | t;
            codes[code >> 6] &= ~(std::uint64_t{1} << (code & 63));
        }
    }
    constexpr unsigned Bit(unsigned lead, unsigned trail) const {
        const unsigned code = lead << 8 | trail;
        return static_cast<unsigned>(codes[code >> 6] >> (code & 63)) & 1;
    }
    constexpr bool Has(unsigned lead, unsigned trail) const { return Bit(lead, trail) != 0; }
};

// BIG5 as the tables read it: rows 0xA1..0xF9, trails 0x40..0x7E and
// 0xA1..0xFE, none in 0xA3C0..0xA3FE. Not code page 950's euro and ETEN row,
// nor the user-defined codes after 0xC7FC, which the tables cannot convert;
// but 0xF9DA and 0xF9FE, which the tables write for 恒 and 〓.
constexpr CodeSet MakeBig5Codes() {
    CodeSet set;
    for (unsigned lead = 0xA1; lead <= 0xF9; ++lead) {
        set.Add(lead, 0x40, 0x7E);
        set.Add(lead, 0xA1, lead == 0xA3 ? 0xBF : 0xFE);
    }
    set.Remove(0xC7, 0xFD, 0xFE);
    set.Remove(0xC8, 0x40, 0x7E);
    set.Remove(0xC8, 0xA1, 0xFE);
    set.Remove(0xF9, 0xD6, 0xFD);
    set.Add(0xF9, 0xDA, 0xDA);
    return set;
}

// GB2312's 7,445 codes: the symbol rows 1..9 with their gaps, the hanzi
// rows 16..87 (row 55 ends at 0xD7F9); and the 19 vertical forms that GBK
// adds at 0xA6E0..0xA6F5, which is where the conversion to GB2312 writes
// BIG5's vertical forms, so that its own output converts back.
constexpr CodeSet MakeGb2312Codes() {
    CodeSet set;
    constexpr struct {
        unsigned lead, from, to;
    } kSymbols[] = {
        {0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
        {0xA3, 0xA1, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
        {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1}, {0xA8, 0xA1, 0xBA},
        {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF}, {0xA6, 0xE0, 0xEB}, {0xA6, 0xEE, 0xF2},
        {0xA6, 0xF4, 0xF5},
    };
    for (const auto& r : kSymbols) set.Add(r.lead, r.from, r.to);
    for (unsigned lead = 0xB0; lead <= 0xF7; ++lead)
        set.Add(lead, 0xA1, lead == 0xD7 ? 0xF9 : 0xFE);
    return set;
}

inline constexpr CodeSet kBig5Codes = MakeBig5Codes();
inline constexpr CodeSet kGb2312Codes = MakeGb2312Codes();

}  // namespace ziqiao
