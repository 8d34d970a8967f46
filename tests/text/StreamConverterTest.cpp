/*
 * Checks that converting a source piece by piece gives the same bytes as converting it whole. A
 * helper drives a StreamConverter through its cycle of Space, Convert and Finish and gathers the
 * output, which is then compared with WindowOutput for the window form or with one scan over the
 * whole buffer for the raw form. The parameterized tests run once for either direction, with the
 * table taken from a WindowApp held by the fixture. The later tests attach an observer and check
 * which pairs it is told of, where they stand and which are lost, and the last one checks the
 * bytes of the tables themselves.
 */
#include "text/StreamConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "convert/PairScan.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/WindowReference.h"

namespace ziqiao::cli::test {
namespace {

// Sources where streaming could go wrong: line ends, tabs, zero bytes, lone
// lead bytes, pairs with bytes outside the tables, at the edges of lines.
const std::vector<ByteString> kTricky = {
    "",
    "\n",
    "\r",
    "\r\n",
    "a\rb\r",
    "x\r\r\n",
    "\t",
    "\t\r\n",
    "a\tb\n\tc\t",
    ByteString("\0", 1),
    ByteString("a\0\xA4\x40\0\xB9\xFA\0", 8),
    "\xA4",
    "\xA4\n",
    "\xA4\r\n",
    "\xA4\t\xA4",
    ByteString("\xA4\0\xA4", 3),
    "\xB0\n\xEA",
    "\xA4\x40\xB0\xEA\xBB\x4F",
    "\xB9\xFA\xCC\xE5\xB0\xA1",
    "\xFF\xFF\xA4\xFF\xFF\x40\xFE\xFE",
    "\xA4\x7F\xA4\xA0\xA4",
    "\x8E\xA4\x40\xA0\xA1\xA1",
    "\xAA\xA1\xAF\xFE\xA1\xA1\xA1\x40",
    "abc\r",
    "\xF9\xD6\r\n\xFA\x40\n\xD8\xAD\r",
};

// All of them at once, so that every kind meets every other across a split.
ByteString KitchenSink() {
    ByteString all;
    // The bar is 0x7C, which lies in Big5's range of trail bytes, so after a source that ends in a
    // lone lead byte it can be read as the second half of a pair.
    for (const ByteString& s : kTricky) all += s + "|";
    return all;
}

// The cuts are offsets into the source and must ascend, since feeding only moves forward. Both a
// cut and the end of the converter's space end a piece: with spaces of 4 bytes and a cut at 6, the
// pieces are 4 and 2 bytes long.
ByteString Convert(ConversionTable table, ConversionDirection direction, LineForm form,
                   const ByteString& source, const std::vector<std::size_t>& cuts,
                   std::size_t piece) {
    StreamConverter converter(table, direction, form, piece);
    ByteString out;
    auto append = [&](std::span<const unsigned char> bytes) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    std::size_t from = 0;
    auto feedTo = [&](std::size_t to) {
        while (from < to) {
            // The space is asked for again on each round, because Convert(n) uses up the n bytes
            // just written at its start.
            const std::span<unsigned char> space = converter.Space();
            const std::size_t n = std::min(space.size(), to - from);
            std::memcpy(space.data(), source.data() + from, n);
            from += n;
            // The returned bytes are copied out before the converter is called again, so nothing
            // here relies on how long that span stays valid.
            append(converter.Convert(n));
        }
    };
    for (const std::size_t cut : cuts) feedTo(cut);
    feedTo(source.size());
    // Some output can be settled only when the source has ended, such as a lead byte with nothing
    // after it, so the result is incomplete without this call.
    append(converter.Finish());
    return out;
}

// The raw form of a whole buffer: one scan over all of it.
ByteString RawWhole(ConversionTable table, ConversionDirection direction, ByteString source) {
    // The parameter is a copy, so the scan can rewrite it in place and the caller still has the
    // source to compare with.
    auto* data = reinterpret_cast<unsigned char*>(source.data());
    if (direction == ToSimplified)
        ScanToSimplified(table, data, source.size());
    else
        ScanToTraditional(table, data, source.size());
    return source;
}

class StreamConverterTest : public ::testing::TestWithParam<ConversionDirection> {
protected:
    ConversionTable Table() const { return m_window.Table(GetParam()); }
    // Only the raw form needs the table here; WindowOutput is given just the source and the
    // direction.
    ByteString Expected(LineForm form, const ByteString& source) const {
        return form == LineForm::Window ? WindowOutput(source, GetParam())
                                        : RawWhole(Table(), GetParam(), source);
    }
    WindowApp m_window;
};

TEST_P(StreamConverterTest, WholeSourcesGiveTheWindowsOutput) {
    for (const ByteString& source : kTricky) {
        // A piece of 65536 bytes is longer than any of these sources and there are no cuts, so
        // splitting plays no part in a failure here.
        EXPECT_EQ(Convert(Table(), GetParam(), LineForm::Window, source, {}, 1 << 16),
                  WindowOutput(source, GetParam()))
            << ::testing::PrintToString(source);
    }
}

TEST_P(StreamConverterTest, SplitAtEveryOffsetGivesTheWholeResult) {
    const ByteString source = KitchenSink();
    for (const LineForm form : {LineForm::Window, LineForm::Raw}) {
        const ByteString expected = Expected(form, source);
        // Both ends are included: a cut at 0 or at the full size splits nothing and serves as the
        // unsplit case. The piece size exceeds the source, which leaves the cut as the only split.
        for (std::size_t cut = 0; cut <= source.size(); ++cut) {
            ASSERT_EQ(Convert(Table(), GetParam(), form, source, {cut}, source.size() + 1),
                      expected)
                << "cut at " << cut << (form == LineForm::Raw ? " (raw)" : "");
        }
    }
}

TEST_P(StreamConverterTest, EveryPieceSizeGivesTheWholeResult) {
    const ByteString source = KitchenSink();
    for (const LineForm form : {LineForm::Window, LineForm::Raw}) {
        const ByteString expected = Expected(form, source);
        // Size 1 feeds single bytes, which parts every pair and every CR LF; the largest size
        // leaves a byte of room after the whole source.
        for (std::size_t piece = 1; piece <= source.size() + 1; ++piece) {
            ASSERT_EQ(Convert(Table(), GetParam(), form, source, {}, piece), expected)
                << "pieces of " << piece << (form == LineForm::Raw ? " (raw)" : "");
        }
    }
}

// Random bytes, weighted towards the ones that matter, cut at random.
TEST_P(StreamConverterTest, RandomSourcesInRandomPiecesGiveTheWholeResult) {
    // The fixed seed makes a failing round repeatable. The engine's numbers are set by the C++
    // standard, but the distributions may differ between standard libraries.
    std::mt19937 random(20240518);
    const unsigned char kAlphabet[] = {'a',  ' ',  '\t', '\n', '\r', 0,    0x40, 0x7E, 0x7F, 0x80,
                                       0xA0, 0xA1, 0xA4, 0xAA, 0xB0, 0xD8, 0xF9, 0xFE, 0xFF};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 400; ++round) {
        ByteString source(std::uniform_int_distribution<std::size_t>(0, 300)(random), '\0');
        for (char& c : source)
            c = static_cast<char>(random() % 4 == 0 ? anyByte(random) : kAlphabet[pick(random)]);
        std::vector<std::size_t> cuts(std::uniform_int_distribution<std::size_t>(0, 6)(random));
        for (std::size_t& cut : cuts)
            cut = std::uniform_int_distribution<std::size_t>(0, source.size())(random);
        // Feeding never goes back, so an unsorted smaller cut would have no effect. Equal cuts are
        // harmless: the second one finds nothing left to feed.
        std::sort(cuts.begin(), cuts.end());
        const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 64)(random);
        for (const LineForm form : {LineForm::Window, LineForm::Raw}) {
            ASSERT_EQ(Convert(Table(), GetParam(), form, source, cuts, piece),
                      Expected(form, source))
                << "round " << round << ", pieces of " << piece;
        }
    }
}

struct Recorder final : PairObserver {
    void OnPair(const PairSeen& pair) override { seen.push_back(pair); }
    std::vector<PairSeen> seen;
};

// The loss count is the scan's; the observer must see the same pairs as
// lost, at every split, or the report would list other characters.
TEST_P(StreamConverterTest, ObserverSeesTheLossesTheScanCounts) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        ByteString source(200, '\0');
        // About a third of the bytes are line feeds and the others run from 0xA1 to 0xFE (0xA1 +
        // 93). Runs of odd length before a line feed thus leave a lead byte without a partner.
        for (char& c : source)
            c = static_cast<char>(random() % 3 == 0 ? '\n' : 0xA1 + random() % 94);
        StreamConverter converter(Table(), GetParam(), LineForm::Raw,
                                  1 + static_cast<std::size_t>(random() % 17));
        Recorder recorder;
        // The observer is set before the first piece, or pairs would be counted as lost without
        // being recorded.
        converter.SetObserver(&recorder);
        std::size_t from = 0;
        while (from < source.size()) {
            const auto space = converter.Space();
            const std::size_t n = std::min(space.size(), source.size() - from);
            std::memcpy(space.data(), source.data() + from, n);
            from += n;
            converter.Convert(n);
        }
        // Both totals are read only after this, so that they cover the source to its last byte.
        converter.Finish();
        std::uint64_t lost = 0;
        for (const PairSeen& pair : recorder.seen) lost += pair.lost ? 1 : 0;
        ASSERT_EQ(lost, converter.Lost()) << "round " << round;
    }
}

// The text becomes the last part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
std::string DirectionName(const ::testing::TestParamInfo<ConversionDirection>& param) {
    return param.param == ToSimplified ? "ToSimplified" : "ToTraditional";
}

INSTANTIATE_TEST_SUITE_P(BothDirections, StreamConverterTest,
                         ::testing::Values(ToSimplified, ToTraditional), DirectionName);

// Codes that hold the filler in any table (empty or without a row), and the
// ideographic spaces, which are no loss.
TEST(StreamConverterObserver, PlacesPairsByLineAndByteColumnOfTheSource) {
    const WindowApp window;
    struct Case {
        ConversionDirection direction;
        ByteString source;
        std::vector<std::tuple<std::uint64_t, std::uint64_t, unsigned, bool>> expected;
    };
    const Case cases[] = {
        {ToSimplified,
         "a\tb\xA1\x40\n\xF9\xD6 \r\n\r\n  x\xFA\x40",
         {{1, 4, 0xA140, false}, {2, 1, 0xF9D6, true}, {4, 4, 0xFA40, true}}},
        {ToTraditional,
         "\xA1\xA1\xAA\xA1\r\n\t\xAF\xFE",
         {{1, 1, 0xA1A1, false}, {1, 3, 0xAAA1, true}, {2, 2, 0xAFFE, true}}},
    };
    for (const Case& c : cases) {
        // Small pieces part the pairs and the CR LF, and the reported positions must not shift
        // with them.
        for (std::size_t piece = 1; piece <= c.source.size(); ++piece) {
            StreamConverter converter(window.Table(c.direction), c.direction, LineForm::Window,
                                      piece);
            Recorder recorder;
            converter.SetObserver(&recorder);
            for (std::size_t from = 0; from < c.source.size();) {
                const auto space = converter.Space();
                const std::size_t n = std::min(space.size(), c.source.size() - from);
                std::memcpy(space.data(), c.source.data() + from, n);
                from += n;
                converter.Convert(n);
            }
            converter.Finish();
            // This has to stop the test on a mismatch, since the loop below indexes both lists by
            // the same i.
            ASSERT_EQ(recorder.seen.size(), c.expected.size()) << "pieces of " << piece;
            for (std::size_t i = 0; i < c.expected.size(); ++i) {
                const auto& [line, column, source, lost] = c.expected[i];
                EXPECT_EQ(recorder.seen[i].line, line) << i;
                EXPECT_EQ(recorder.seen[i].column, column) << i;
                EXPECT_EQ(recorder.seen[i].source, source) << i;
                EXPECT_EQ(recorder.seen[i].lost, lost) << i;
            }
        }
    }
}

// Shaping the lines after the scan is the window's order of work only if no
// entry brings in a byte that shaping acts on, or one that ends a line.
TEST(StreamConverterTables, NoEntryHoldsAByteBelow0x40) {
    const WindowApp window;
    const struct {
        ConversionTable table;
        std::size_t size;
    } tables[] = {{window.Table(ToSimplified), big5_to_gb::kSize},
                  {window.Table(ToTraditional), gb_to_big5::kSize}};
    for (const auto& t : tables) {
        ASSERT_NE(t.table, nullptr);
        // Tab (0x09), line feed (0x0A), CR (0x0D) and blank (0x20) all lie below 0x40, the lowest
        // trail byte of Big5, so this one bound rules them all out.
        for (std::size_t i = 0; i < t.size; ++i) ASSERT_GE(t.table[i], 0x40) << "byte " << i;
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
