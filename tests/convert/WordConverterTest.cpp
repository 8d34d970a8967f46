#include "convert/WordConverter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace ziqiao {
namespace {

using Bytes = std::string;

// BIG5 codes of the fixture and what they become. The table holds the filler
// except where a case sets an entry, so what is lost is decided here.
constexpr std::uint16_t A = 0xA440, B = 0xA441, C = 0xA442, D = 0xA443, E = 0xA444;

std::vector<unsigned char> FixtureTable() {
    std::vector<unsigned char> table(big5_to_gb::kSize, 0xA1);
    for (const auto& [code, out] : {std::pair{B, 0xD2D2}, {C, 0xD3D3}, {E, 0xD5D5}}) {
        const std::size_t at = big5_to_gb::Offset(code >> 8, code & 0xFF);
        table[at] = static_cast<unsigned char>(out >> 8);
        table[at + 1] = static_cast<unsigned char>(out);
    }
    return table;
}

struct Fixture {
    std::vector<unsigned char> table = FixtureTable();
    // A alone by its own entry (the table would lose it); AB, ABCD and BC as words.
    std::vector<std::uint16_t> words = {
        1, A, 0xC1C1,                                                  //
        2, A, B,      0xB1B1, 0xB2B2,                                  //
        4, A, B,      C,      D,      0xB3B3, 0xB4B4, 0xB5B5, 0xB6B6,  //
        2, B, C,      0xB7B7, 0xB8B8,                                  //
    };
    WordConverter converter{words, table.data(), WordConverter::Direction::ToSimplified};
};

Bytes Codes(std::initializer_list<unsigned> codes) {
    Bytes out;
    for (const unsigned c : codes) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

struct Scanned {
    Bytes out;
    std::size_t lost;
};

Scanned ScanWhole(const WordConverter& converter, Bytes source) {
    const ScanResult r =
        converter.Scan(reinterpret_cast<unsigned char*>(source.data()), source.size(), true);
    EXPECT_EQ(r.done, source.size());
    return {source, r.fillers};
}

struct Case {
    const char* name;
    Bytes source;
    Bytes expected;
    std::size_t lost;
};

std::vector<Case> Cases() {
    return {
        {"word", Codes({A, B}), Codes({0xB1B1, 0xB2B2}), 0},
        {"the longest word", Codes({A, B, C, D}), Codes({0xB3B3, 0xB4B4, 0xB5B5, 0xB6B6}), 0},
        {"a longer word begun but not ended", Codes({A, B, C}), Codes({0xB1B1, 0xB2B2, 0xD3D3}), 0},
        {"then the table", Codes({A, B, C, E}), Codes({0xB1B1, 0xB2B2, 0xD3D3, 0xD5D5}), 0},
        {"a character by its own entry", Codes({A}), Codes({0xC1C1}), 0},
        {"a character the table loses", Codes({D, E}), Codes({0xA1A1, 0xD5D5}), 1},
        {"the source's ideographic space", Codes({0xA140}), Codes({0xA1A1}), 0},
        {"after a single byte", "x" + Codes({B, C}), "x" + Codes({0xB7B7, 0xB8B8}), 0},
        // The pairs are B0 A4 | 40 | A4 41: AB's bytes from the second on are no word.
        {"only where the pairs fall", "\xB0" + Codes({A, B}),
         Codes({0xA1A1}) + "\x40" + Codes({0xD2D2}), 1},
        {"not across a line end", Codes({A}) + "\n" + Codes({B}),
         Codes({0xC1C1}) + "\n" + Codes({0xD2D2}), 0},
        {"a lead byte at the end", Codes({A}) + "\xA4", Codes({0xC1C1}) + "\xA4", 0},
    };
}

TEST(WordConverter, LongestWordThenCharacterThenTable) {
    const Fixture f;
    for (const Case& c : Cases()) {
        const Scanned r = ScanWhole(f.converter, c.source);
        EXPECT_EQ(r.out, c.expected) << c.name;
        EXPECT_EQ(r.lost, c.lost) << c.name;
    }
}

// What is held back at the end of a span is exactly what the next bytes may
// still change; scanning on from there gives the whole result.
TEST(WordConverter, SplitAtEveryOffsetGivesTheWholeResult) {
    const Fixture f;
    Bytes source;
    for (const Case& c : Cases()) source += c.source + " ";
    const Scanned whole = ScanWhole(f.converter, source);
    for (std::size_t cut = 0; cut <= source.size(); ++cut) {
        Bytes first = source.substr(0, cut);
        const ScanResult r =
            f.converter.Scan(reinterpret_cast<unsigned char*>(first.data()), first.size(), false);
        ASSERT_LE(first.size() - r.done, f.converter.MaxHeld()) << "cut at " << cut;
        const Scanned rest = ScanWhole(f.converter, first.substr(r.done) + source.substr(cut));
        EXPECT_EQ(first.substr(0, r.done) + rest.out, whole.out) << "cut at " << cut;
        EXPECT_EQ(r.fillers + rest.lost, whole.lost) << "cut at " << cut;
    }
    EXPECT_EQ(f.converter.MaxHeld(), 7u);  // ABCD less its last byte
}

TEST(WordConverter, RefusesAMalformedList) {
    const Fixture f;
    const std::vector<std::uint16_t> lists[] = {
        {0},                           // no codes
        {2, A, B, 0xB1B1},             // cut short
        {1, 0x4141, 0xB1B1},           // a source code that is no pair
        {1, 0xFF41, 0xB1B1},           // nor is one with 0xFF
        {1, A, 0xB10A},                // a line feed in the output
        {1, B, 0xB1B1, 1, A, 0xB1B1},  // not sorted
        {1, A, 0xB1B1, 1, A, 0xB2B2},  // twice
    };
    for (const auto& list : lists) {
        EXPECT_THROW(WordConverter(list, f.table.data(), WordConverter::Direction::ToSimplified),
                     std::invalid_argument)
            << ::testing::PrintToString(list);
    }
}

// To traditional the trail test is GB2312's: A1 40 is no pair there.
TEST(WordConverter, FindsPairsByTheDirectionsOwnTest) {
    std::vector<unsigned char> table(gb_to_big5::kSize, 0xA1);
    const std::vector<std::uint16_t> words = {2, 0xB0A1, 0xB0A2, 0xC1C1, 0xC2C2};
    const WordConverter converter(words, table.data(), WordConverter::Direction::ToTraditional);
    const Bytes source = "\xA1\x40\xB0\xA1\xB0\xA2\xAA\xA1";
    const Scanned r = ScanWhole(converter, source);
    EXPECT_EQ(r.out, "\xA1\x40\xC1\xC1\xC2\xC2\xA1\x40");
    EXPECT_EQ(r.lost, 1u);  // the row GB2312 leaves empty
}

}  // namespace
}  // namespace ziqiao
