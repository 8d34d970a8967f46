/*
 * Checks the conversion of double-byte text between BIG5 and GB2312, which rewrites bytes in place
 * and keeps the length. Short worked cases go through ConverterCore, with its tables and lines set
 * by hand. Random text then goes straight to the scan functions, and to each instruction set they
 * are built for, and must match a plain reference scan byte for byte. The random generators have
 * fixed seeds, so a failing round number names the same input on the next run.
 */
#include <gtest/gtest.h>

#include <random>

#include "convert/PairScan.h"
#include "convert/PairScanPaths.h"
#include "tests/support/Bytes.h"
#include "tests/support/FixedTables.h"
#include "tests/support/Lines.h"
#include "tests/support/ReferenceScan.h"
#include "tests/support/TestTables.h"
#include "text/ConverterCore.h"

namespace {

// The name becomes part of the test's name through kName, so within one list it must be unique and
// hold only letters, digits and underscores.
struct ConvertCase {
    const char* name;
    ByteString in;
    ByteString out;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// Sends one line through the core without splitting any text: the list and its count are filled in
// directly. The whole list comes back, so a line added or dropped fails the comparison as much as
// a wrong byte.
std::vector<ByteString> ConvertOne(ConversionDirection direction, const ByteString& line) {
    TestTables t;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(t.tables));
    core.m_lines = MakeLines({line});
    core.m_nLineCount = 1;
    if (direction == ToSimplified)
        core.ConvertToSimplified();
    else
        core.ConvertToTraditional();
    return AsByteStrings(core.m_lines);
}

class ToSimplifiedTest : public ::testing::TestWithParam<ConvertCase> {};
class ToTraditionalTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ToSimplifiedTest, ConvertsLine) {
    EXPECT_EQ(ConvertOne(ToSimplified, GetParam().in), std::vector<ByteString>{GetParam().out});
}
TEST_P(ToTraditionalTest, ConvertsLine) {
    EXPECT_EQ(ConvertOne(ToTraditional, GetParam().in), std::vector<ByteString>{GetParam().out});
}

const auto kName = [](const auto& p) { return std::string(p.param.name); };

// A BIG5 pair is a lead from 0xA1 up and a trail from 0x40 up. In 0xB0 0x31 the trail is too low,
// so 0xB0 stays alone and 0x31 is looked at afresh. In 0x8E 0xA4 0x40 the first byte is no lead,
// so the pair starts one byte later. 0xA4 0xFF does count as a pair and stays as it is; if 0xFF
// were read again as a lead, it would swallow the next 0xA4 and leave 0x40 unconverted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToSimplifiedTest,
    ::testing::Values(
        ConvertCase{"WorkedExample", Bytes({0x41, 0xB0, 0xEA, 0x20, 0xBB, 0x4F}),
                    Bytes({0x41, 0xB9, 0xFA, 0x20, 0xCC, 0xA8})},
        ConvertCase{"Empty", "", ""},
        ConvertCase{"AsciiUnchanged", "plain ASCII text, 0123456789!",
                    "plain ASCII text, 0123456789!"},
        ConvertCase{"LeadLastStays", Bytes({0x41, 0xA4}), Bytes({0x41, 0xA4})},
        ConvertCase{"FailedTrailReexamined", Bytes({0xB0, 0x31}), Bytes({0xB0, 0x31})},
        ConvertCase{"LowHighByteAlone", Bytes({0x8E, 0xA4, 0x40}), Bytes({0x8E, 0xD2, 0xBB})},
        ConvertCase{"TrailInGapIsItself", Bytes({0xA4, 0x7F, 0xA4, 0xA0}),
                    Bytes({0xA4, 0x7F, 0xA4, 0xA0})},
        ConvertCase{"PairThenLoneLead", Bytes({0xA4, 0x40, 0xA4}), Bytes({0xD2, 0xBB, 0xA4})},
        ConvertCase{"NoCounterpartIsFiller", Bytes({0xF9, 0xD6}), Bytes({0xA1, 0xA1})},
        ConvertCase{"IdeographicSpace", Bytes({0xA1, 0x40}), Bytes({0xA1, 0xA1})},
        ConvertCase{"TrailFFUnchanged", Bytes({0xA4, 0xFF, 0xA4, 0x40}),
                    Bytes({0xA4, 0xFF, 0xD2, 0xBB})},
        ConvertCase{"LeadFFUnchanged", Bytes({0xFF, 0x40, 0xFF, 0xFF}),
                    Bytes({0xFF, 0x40, 0xFF, 0xFF})},
        ConvertCase{"ZeroByteIsNoPair", Bytes({0xA4, 0x00, 0xA4, 0x40}),
                    Bytes({0xA4, 0x00, 0xD2, 0xBB})},
        ConvertCase{"AfterLongAsciiRun", ByteString(13, 'x') + Bytes({0xB0, 0xEA}),
                    ByteString(13, 'x') + Bytes({0xB9, 0xFA})}),
    kName);

// Here a trail must be 0xA1 or higher, so 0xB0 0x41 and 0xB0 0x7E are no pairs although both
// trails would do in BIG5. 0xFF 0xA1 is stepped over as a pair, which leaves 0xB9 0xFA whole
// behind it. The filler 0xA1 0x40 is also the proper result for the ideographic space 0xA1 0xA1,
// so the bytes alone don't tell a loss from a real space.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToTraditionalTest,
    ::testing::Values(
        ConvertCase{"WorkedExample", Bytes({0xB9, 0xFA, 0xCC, 0xE5}),
                    Bytes({0xB0, 0xEA, 0xCA, 0x5E})},
        ConvertCase{"AsciiUnchanged", "abc def", "abc def"},
        ConvertCase{"LeadLastStays", Bytes({0x41, 0xB0}), Bytes({0x41, 0xB0})},
        ConvertCase{"FailedTrailReexamined", Bytes({0xB0, 0x41}), Bytes({0xB0, 0x41})},
        ConvertCase{"IdeographicSpace", Bytes({0xA1, 0xA1}), Bytes({0xA1, 0x40})},
        ConvertCase{"FirstSymbolRow", Bytes({0xA1, 0xA2}), Bytes({0xA1, 0x42})},
        ConvertCase{"EmptyRowsAreFiller", Bytes({0xAA, 0xA1, 0xAF, 0xFE}),
                    Bytes({0xA1, 0x40, 0xA1, 0x40})},
        ConvertCase{"NoCounterpartIsFiller", Bytes({0xD8, 0xAD}), Bytes({0xA1, 0x40})},
        ConvertCase{"FirstHanzi", Bytes({0xB0, 0xA1}), Bytes({0xB0, 0xDA})},
        ConvertCase{"TrailFFUnchanged", Bytes({0xB0, 0xFF}), Bytes({0xB0, 0xFF})},
        ConvertCase{"LeadFFUnchanged", Bytes({0xFF, 0xA1, 0xB9, 0xFA}),
                    Bytes({0xFF, 0xA1, 0xB0, 0xEA})},
        ConvertCase{"Big5TrailRangeIsNoPair", Bytes({0xB0, 0x7E}), Bytes({0xB0, 0x7E})}),
    kName);

TEST(LineConvertersTest, ConvertOnlyCountedLinesAndKeepLengths) {
    TestTables t;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(t.tables));
    const ByteString guo = Bytes({0xB0, 0xEA});
    core.m_lines = MakeLines({guo, "", guo + "x", guo});
    core.m_nLineCount = 3;  // the fourth line is not counted
    core.ConvertToSimplified();
    EXPECT_EQ(AsByteStrings(core.m_lines),
              (std::vector<ByteString>{Bytes({0xB9, 0xFA}), "", Bytes({0xB9, 0xFA}) + "x", guo}));

    // With a count of zero the list still holds its lines, but none may be touched: a conversion
    // would turn the first back into 0xB0 0xEA.
    core.m_nLineCount = 0;
    core.ConvertToTraditional();
    EXPECT_EQ(AsByteStrings(core.m_lines)[0], Bytes({0xB9, 0xFA}));
}

// The run's middle step on its own, as a preview would call it: the text
// split and converted in the chosen direction, no file touched. Any value
// of the direction but ToSimplified converts to traditional.
TEST(LineConvertersTest, BuildingAloneSplitsAndConvertsInTheChosenDirection) {
    TestTables t;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(t.tables));
    core.m_nDirection = ToSimplified;
    core.m_strText = Bytes({0xB0, 0xEA}) + "\tb\r\n" + Bytes({0xBB, 0x4F}) + "\n";
    core.BuildLines();
    EXPECT_EQ(core.m_nLineCount, 2);
    EXPECT_EQ(AsByteStrings(core.m_lines),
              (std::vector<ByteString>{Bytes({0xB9, 0xFA}) + "        b", Bytes({0xCC, 0xA8})}));

    for (const std::int32_t direction : {std::int32_t{ToTraditional}, std::int32_t{7}}) {
        core.m_nDirection = direction;
        core.m_strText = Bytes({0xB9, 0xFA, 0xCC, 0xE5}) + "\n";
        // Each build replaces the list: one line is expected here although the list held two
        // before.
        core.BuildLines();
        EXPECT_EQ(AsByteStrings(core.m_lines),
                  std::vector<ByteString>{Bytes({0xB0, 0xEA, 0xCA, 0x5E})})
            << direction;
    }
}

// Tables made by default count as missing. Each line holds a pair that one of the two directions
// would change, 0xB0 0xEA to simplified and 0xB9 0xFA to traditional, so unchanged bytes show that
// both conversions passed them by.
TEST(LineConvertersTest, MissingTableIsNeverRead) {
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(ziqiao::ConversionTables{}));  // both missing
    core.m_lines = MakeLines({Bytes({0xB0, 0xEA}), Bytes({0xB9, 0xFA})});
    core.m_nLineCount = 2;
    core.ConvertToSimplified();
    core.ConvertToTraditional();
    EXPECT_EQ(AsByteStrings(core.m_lines),
              (std::vector<ByteString>{Bytes({0xB0, 0xEA}), Bytes({0xB9, 0xFA})}));
}

// Random lines of two kinds: bytes of any value, and text-like runs of
// pairs broken by ASCII, stray high bytes and pairs outside the tables, so
// that every way into and out of a run of pairs is crossed at every offset.
ByteString RandomLine(std::mt19937& rng, bool textLike) {
    std::uniform_int_distribution<int> byte(0, 255), len(0, 200), pick(0, 99);
    ByteString line;
    // A target, not a limit: the last step may add a pair or a run and pass it, so a line can
    // reach 219 bytes.
    const int n = len(rng);
    while (static_cast<int>(line.size()) < n) {
        const int k = pick(rng);
        if (!textLike) {
            line.push_back(static_cast<char>(k < 30   ? 'a' + k % 3
                                             : k < 50 ? 0xA1 + byte(rng) % 0x5F
                                                      : byte(rng)));
        } else if (k < 80) {
            line.push_back(static_cast<char>(0xA1 + byte(rng) % 0x5E));
            // Half of these pairs take a trail from 0x40 to 0x7E, which only BIG5 has, and half
            // one from 0xA1 to 0xFE, which both sets use.
            line.push_back(
                static_cast<char>(k < 40 ? 0x40 + byte(rng) % 0x3F : 0xA1 + byte(rng) % 0x5E));
        } else if (k < 88) {
            // k is 80 to 87 here, so the run repeats one character between 4 and the semicolon.
            // These are below 0x40, so a lead in front of them finds no trail.
            line.append(static_cast<std::size_t>(1 + byte(rng) % 20),
                        static_cast<char>(' ' + k % 60));
        } else if (k < 94) {
            // A single byte from 0x80 to 0xFF. When it is 0xA1 or higher it can pair with the next
            // byte and shift the pairing of what follows.
            line.push_back(static_cast<char>(0x80 + byte(rng) % 0x80));
        } else {
            // Leads 0xFF, or 0xAA to 0xAF, which have no characters in GB2312; the trail runs up
            // to 0xFF.
            line.push_back(static_cast<char>(k < 97 ? 0xFF : 0xAA + byte(rng) % 6));
            line.push_back(static_cast<char>(0xA1 + byte(rng) % 0x5F));
        }
    }
    return line;
}

TEST(LineConvertersTest, MatchReferenceScanOnRandomLines) {
    TestTables t;
    std::mt19937 rng(20261218);
    for (int round = 0; round < 6000; ++round) {
        const ByteString line = RandomLine(rng, round % 2 == 0);
        for (bool simplified : {true, false}) {
            const ConversionTable table = simplified ? t.tables.big5ToGb : t.tables.gbToBig5;
            std::size_t lost = 0;
            const ByteString expected =
                ziqiao::testing::ReferenceScan(table, line, simplified, &lost);
            // The scan overwrites its input, so each call gets a fresh copy of the line.
            ByteString converted = line;
            auto* data = reinterpret_cast<unsigned char*>(converted.data());
            if (simplified)
                ziqiao::ConvertLineToSimplified(table, data, converted.size());
            else
                ziqiao::ConvertLineToTraditional(table, data, converted.size());
            ASSERT_EQ(converted, expected)
                << (simplified ? "simplified " : "traditional ") << round;

            // The counting scan converts the same, and counts what the plain scan lost.
            ByteString counted = line;
            const auto r =
                simplified
                    ? ziqiao::ScanToSimplified(
                          table, reinterpret_cast<unsigned char*>(counted.data()), counted.size())
                    : ziqiao::ScanToTraditional(
                          table, reinterpret_cast<unsigned char*>(counted.data()), counted.size());
            ASSERT_EQ(counted, expected) << round;
            EXPECT_EQ(r.fillers, lost) << round;
            // done is the full length, or one less when the last byte is a lead without a trail.
            // Nothing shorter may pass.
            EXPECT_EQ(r.done + (r.done < line.size() ? 1 : 0), line.size()) << round;
        }
    }
}

}  // namespace

namespace {

// Far more losses in one span than a 16-bit counter holds.
TEST(PairScanTest, CountsEveryLossOfALongSpan) {
    TestTables t;
    ByteString big5;
    // Both pairs turn into 0xA1 0xA1, but only the first is a loss, so 1200000 pairs must count
    // 600000 fillers.
    for (int i = 0; i < 600000; ++i) big5 += Bytes({0xF9, 0xD6, 0xA1, 0x40});  // 碁, then the space
    const auto r = ziqiao::ScanToSimplified(
        t.tables.big5ToGb, reinterpret_cast<unsigned char*>(big5.data()), big5.size());
    EXPECT_EQ(r.done, big5.size());
    EXPECT_EQ(r.fillers, 600000u);
}

TEST(PairScanTest, CountsLossesAndStopsBeforeAnOpenPair) {
    TestTables t;
    // 伕 has no simplified form; the ideographic space is no loss.
    ByteString big5 = Bytes({0xA1, 0x40, 0xA5, 0xED, 0x41, 0xA4});
    auto r = ziqiao::ScanToSimplified(t.tables.big5ToGb,
                                      reinterpret_cast<unsigned char*>(big5.data()), big5.size());
    EXPECT_EQ(r.fillers, 1u);
    EXPECT_EQ(r.done, big5.size() - 1);  // the lead byte at the end waits for its trail
    EXPECT_EQ(big5, Bytes({0xA1, 0xA1, 0xA1, 0xA1, 0x41, 0xA4}));

    // 0xD8 0xAD and 0xAB 0xA1 have no BIG5 form and count; the space 0xA1 0xA1 doesn't. The final
    // 0xB0 stays open, so done is 6 of 7.
    ByteString gb = Bytes({0xA1, 0xA1, 0xD8, 0xAD, 0xAB, 0xA1, 0xB0});
    r = ziqiao::ScanToTraditional(t.tables.gbToBig5, reinterpret_cast<unsigned char*>(gb.data()),
                                  gb.size());
    EXPECT_EQ(r.fillers, 2u);
    EXPECT_EQ(r.done, gb.size() - 1);
}

}  // namespace

namespace {

// Every instruction set the scan is built for, through the code table and
// through the table of every pair, against the plain reference: spans of
// random text long enough to cross several blocks, cut at every length.
class ScanPathTest : public ::testing::TestWithParam<ziqiao::ScanPath> {};

TEST_P(ScanPathTest, MatchesReferenceScan) {
    const ziqiao::ScanPath path = GetParam();
    // Running instructions the processor lacks would end the whole test program, so such a path is
    // skipped, not failed.
    if (!ziqiao::ScanPathSupported(path))
        GTEST_SKIP() << "this processor lacks " << ziqiao::ScanPathName(path);
    TestTables t;
    const ziqiao::PairTable toSimplified = ziqiao::PairTable::ToSimplified(t.tables.big5ToGb);
    const ziqiao::PairTable toTraditional = ziqiao::PairTable::ToTraditional(t.tables.gbToBig5);
    std::mt19937 rng(77);
    for (int round = 0; round < 1500; ++round) {
        ByteString span;
        const int lines = 1 + round % 7;
        // The lines are joined without a break, so a lead at the end of one can pair with the
        // first byte of the next.
        for (int i = 0; i < lines; ++i) span += RandomLine(rng, round % 3 != 0);
        if (round % 5 == 0) span.resize(span.size() / 2);  // ends anywhere
        for (bool simplified : {true, false}) {
            const ConversionTable table = simplified ? t.tables.big5ToGb : t.tables.gbToBig5;
            std::size_t lost = 0;
            const ByteString expected =
                ziqiao::testing::ReferenceScan(table, span, simplified, &lost);
            // Where the scan ends: one short when the last byte would lead a pair.
            std::size_t end = 0;
            const auto* in = reinterpret_cast<const unsigned char*>(span.data());
            while (end + 1 < span.size()) {
                const bool pair = in[end] >= 0xA1 && in[end + 1] >= (simplified ? 0x40 : 0xA1);
                end += pair ? 2 : 1;
            }
            // For 0x41 0xA4 the loop stops at 1 and the open lead keeps end there; for 0x41 0x42
            // the last byte is no lead and end becomes 2.
            if (end + 1 == span.size() && in[end] < 0xA1) ++end;
            // A null pair table makes the scan look characters up in the code table; both forms
            // must give the same bytes.
            for (const ziqiao::PairTable* pairs : {static_cast<const ziqiao::PairTable*>(nullptr),
                                                   simplified ? &toSimplified : &toTraditional}) {
                for (bool count : {true, false}) {
                    ByteString converted = span;
                    const ziqiao::ScanResult r =
                        ziqiao::ScanOnPath(path, simplified, table, pairs,
                                           reinterpret_cast<unsigned char*>(converted.data()),
                                           converted.size(), count);
                    const char* form = pairs != nullptr ? "pair table" : "code table";
                    ASSERT_EQ(converted, expected) << round << ' ' << simplified << ' ' << form;
                    if (count) {
                        EXPECT_EQ(r.fillers, lost) << round << ' ' << simplified << ' ' << form;
                        EXPECT_EQ(r.done, end) << round;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ScanPathTest,
                         ::testing::Values(ziqiao::ScanPath::Portable, ziqiao::ScanPath::Sse2,
                                           ziqiao::ScanPath::Avx2, ziqiao::ScanPath::Avx512),
                         [](const auto& p) { return std::string(ziqiao::ScanPathName(p.param)); });

// The choice by speed: the quickest path that was timed and that this
// processor has, the wider on a tie, and never one it lacks.
TEST(ScanPathChoice, TakesTheQuickestPathTheProcessorHas) {
    using ziqiao::ScanPath;
    using ziqiao::detail::kNotTimed;
    const ScanPath timed[] = {ScanPath::Avx512, ScanPath::Avx2, ScanPath::Sse2};
    ScanPath widest = ScanPath::Portable;
    // The list goes from widest to narrowest, so the first supported entry wins; Portable remains
    // when the processor has none.
    for (ScanPath path : timed)
        if (widest == ScanPath::Portable && ziqiao::ScanPathSupported(path)) widest = path;

    ziqiao::detail::PathTimes none;
    none.fill(kNotTimed);
    EXPECT_EQ(ziqiao::detail::FastestOf(none), widest);

    // One path at a time gets 1.0 against 2.0 for the rest. If the processor lacks that path, the
    // rest are tied and the widest must win.
    for (ScanPath quick : timed) {
        ziqiao::detail::PathTimes times;
        times.fill(2.0);
        times[static_cast<std::size_t>(quick)] = 1.0;
        const ScanPath chosen = ziqiao::detail::FastestOf(times);
        EXPECT_TRUE(ziqiao::ScanPathSupported(chosen)) << ziqiao::ScanPathName(chosen);
        EXPECT_EQ(chosen, ziqiao::ScanPathSupported(quick) ? quick : widest)
            << "quickest " << ziqiao::ScanPathName(quick);
    }

    ziqiao::detail::PathTimes tie;
    tie.fill(1.0);
    EXPECT_EQ(ziqiao::detail::FastestOf(tie), widest);
    EXPECT_TRUE(ziqiao::ScanPathSupported(ziqiao::ChosenScanPath()));
}

}  // namespace
