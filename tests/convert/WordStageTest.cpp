/*
 * Drives WordStage with small word lists and compares both the converted text and, for each output
 * value, the place of the source value it came from. One list keeps lengths equal, a second has
 * words that grow or shrink, and a third group is malformed and must be refused by the
 * constructor. The streaming tests go through InPieces, which plays the caller: it keeps what
 * Convert did not consume, puts the next piece behind it and turns places within a call into
 * places in the whole text.
 */
#include "convert/WordStage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ziqiao {
namespace {

// a alone by its own entry; ab, abcd and bc as words; e begins none.
const std::vector<char32_t> kWords = {
    1, U'a',  U'A',                                       //
    2, U'a',  U'b',  U'1', U'2',                          //
    4, U'a',  U'b',  U'c', U'd', U'3', U'4', U'5', U'6',  //
    2, U'b',  U'c',  U'7', U'8',                          //
    2, U'𠮷', U'野', U'X', U'Y',                          // beyond the BMP
};

// `from` has one entry for each value of `out`. InPieces has already shifted its places to the
// whole text, so results of different piece sizes can be compared directly.
struct Converted {
    std::u32string out;
    std::vector<std::uint32_t> from;
};

// In pieces of `piece` values, each call given what the one before left.
Converted InPieces(WordStage& stage, std::u32string_view text, std::size_t piece) {
    Converted result;
    std::u32string pending;
    std::uint32_t base = 0;
    // An empty text still gets one call, with `end` true. With pieces of 3, "xabcd" first gives
    // "xab": x goes out and "ab" is held. The next call then sees "abcd", and its places 0 to 3
    // become 1 to 4.
    for (std::size_t at = 0;;) {
        const std::size_t n = std::min(piece, text.size() - at);
        pending.append(text.substr(at, n));
        at += n;
        const bool end = at == text.size();
        std::vector<std::uint32_t> from;
        const std::size_t done = stage.Convert(pending, end, result.out, from);
        EXPECT_LE(pending.size() - done, end ? 0 : stage.MaxHeld());
        // The places in `from` count from the start of `pending`, so `base`, the number of values
        // already consumed, must be added before it grows by this call's `done`.
        for (const std::uint32_t f : from) result.from.push_back(base + f);
        base += static_cast<std::uint32_t>(done);
        pending.erase(0, done);
        if (end) break;
    }
    return result;
}

TEST(WordStage, LongestWordFirstThenCharactersThenItself) {
    WordStage stage(kWords);
    // One less than the longest word, abcd: with all four values there the word is decided.
    EXPECT_EQ(stage.MaxHeld(), 3u);
    const struct {
        std::u32string in, out;
        std::vector<std::uint32_t> from;
    } cases[] = {
        {U"", U"", {}},
        {U"a", U"A", {0}},
        {U"ab", U"12", {0, 1}},
        {U"abc", U"12c", {0, 1, 2}},  // abcd wanted a d; ab is the longest
        {U"abcd", U"3456", {0, 1, 2, 3}},
        {U"abcde", U"3456e", {0, 1, 2, 3, 4}},
        {U"bcd", U"78d", {0, 1, 2}},
        {U"xabcdab", U"x345612", {0, 1, 2, 3, 4, 5, 6}},
        {U"aab", U"A12", {0, 1, 2}},
        {U"𠮷野家", U"XY家", {0, 1, 2}},
        {U"𠮷", U"𠮷", {0}},
    };
    for (const auto& c : cases) {
        std::u32string out;
        std::vector<std::uint32_t> from;
        EXPECT_EQ(stage.Convert(c.in, true, out, from), c.in.size());
        EXPECT_TRUE(out == c.out) << c.in.size();
        EXPECT_EQ(from, c.from);
    }
}

// Cut anywhere, the result and its places are those of the whole.
TEST(WordStage, StreamingAtEverySplitGivesTheWholeResult) {
    WordStage stage(kWords);
    const std::u32string text = U"abcdabcabxbcd𠮷野abab𠮷aabcd";
    const Converted whole = InPieces(stage, text, text.size());
    ASSERT_EQ(whole.out.size(), text.size());
    for (std::size_t piece = 1; piece < text.size(); ++piece) {
        const Converted cut = InPieces(stage, text, piece);
        ASSERT_TRUE(cut.out == whole.out) << "pieces of " << piece;
        ASSERT_EQ(cut.from, whole.from) << "pieces of " << piece;
    }
    // Given too little to decide, it holds what may begin a word.
    std::u32string out;
    std::vector<std::uint32_t> from;
    // x begins no word and goes out at once. ab is a word, but abcd may still follow, so it stays
    // with the caller until more text or the end comes.
    EXPECT_EQ(stage.Convert(U"xab", false, out, from), 1u);
    EXPECT_TRUE(out == U"x");
}

// Words whose output is longer or shorter: n | m << 16, n source values,
// m output values.
constexpr char32_t Reshaped(char32_t n, char32_t m) { return n | m << 16; }
const std::vector<char32_t> kReshaping = {
    Reshaped(1, 2),
    U'a',
    U'A',
    U'A',  // one becomes two
    2,
    U'a',
    U'b',
    U'1',
    U'2',  //
    Reshaped(3, 1),
    U'a',
    U'b',
    U'c',
    U'X',  // three become one
    Reshaped(2, 4),
    U'c',
    U'd',
    U'w',
    U'x',
    U'y',
    U'z',  //
    1,
    U'e',
    U'E',  //
};

TEST(WordStage, WordsOfAnotherLengthKeepTheirSourcesPlaces) {
    WordStage stage(kReshaping);
    EXPECT_EQ(stage.MaxHeld(), 2u);
    // `from` pairs output and source values in order, and surplus output values repeat the word's
    // last place: cd as wxyz gives 0, 1, 1, 1. A `Reshaped` record is expected just where the
    // lengths differ, so ab as 12 has none.
    const struct {
        std::u32string in, out;
        std::vector<std::uint32_t> from;
        std::vector<WordStage::Reshaped> reshaped;
    } cases[] = {
        {U"a", U"AA", {0, 0}, {{0, 2, 0, 1}}},
        {U"ab", U"12", {0, 1}, {}},
        {U"abc", U"X", {0}, {{0, 1, 0, 3}}},
        {U"eabce", U"EXE", {0, 1, 4}, {{1, 1, 1, 3}}},
        {U"cde", U"wxyzE", {0, 1, 1, 1, 2}, {{0, 4, 0, 2}}},
        {U"abcdcd", U"Xdwxyz", {0, 3, 4, 5, 5, 5}, {{0, 1, 0, 3}, {2, 4, 4, 2}}},
        {U"aa", U"AAAA", {0, 0, 1, 1}, {{0, 2, 0, 1}, {2, 2, 1, 1}}},
    };
    for (const auto& c : cases) {
        std::u32string out = U"held";
        std::vector<std::uint32_t> from;
        std::vector<WordStage::Reshaped> reshaped;
        EXPECT_EQ(stage.Convert(c.in, true, out, from, &reshaped), c.in.size());
        EXPECT_TRUE(out == U"held" + c.out) << c.in.size();
        EXPECT_EQ(from, c.from);
        ASSERT_EQ(reshaped.size(), c.reshaped.size());
        for (std::size_t i = 0; i < reshaped.size(); ++i) {
            // Convert appends to `out`, and the record's place counts from the start of that
            // string, so the four values of "held" shift it; the source place is not shifted.
            EXPECT_EQ(reshaped[i].out, c.reshaped[i].out + 4);
            EXPECT_EQ(reshaped[i].length, c.reshaped[i].length);
            EXPECT_EQ(reshaped[i].source, c.reshaped[i].source);
            EXPECT_EQ(reshaped[i].sourceLength, c.reshaped[i].sourceLength);
        }
    }
    // Cut anywhere, the same.
    const std::u32string text = U"abcdcdaeabcabcdab";
    const Converted whole = InPieces(stage, text, text.size());
    for (std::size_t piece = 1; piece < text.size(); ++piece) {
        const Converted cut = InPieces(stage, text, piece);
        ASSERT_TRUE(cut.out == whole.out) << "pieces of " << piece;
        ASSERT_EQ(cut.from, whole.from) << "pieces of " << piece;
    }
}

TEST(WordStage, MalformedListsAreRefused) {
    const std::vector<std::vector<char32_t>> lists = {
        {2, U'a', U'b', U'1'},                  // cut short
        {0},                                    // empty word
        {1, U'b', U'B', 1, U'a', U'A'},         // not sorted
        {1, U'a', U'A', 1, U'a', U'B'},         // twice
        {1, 0xD800, U'A'},                      // a surrogate
        {1, U'a', 0x110000},                    // beyond Unicode
        {2 | 3 << 16, U'a', U'b', U'1', U'2'},  // its longer output cut short
        {0 | 2 << 16, U'1', U'2'},              // no source
    };
    for (const auto& list : lists) EXPECT_THROW(WordStage{list}, std::invalid_argument);
    // A list without words is valid, unlike a word without source values.
    EXPECT_NO_THROW(WordStage{std::vector<char32_t>{}});
}

}  // namespace
}  // namespace ziqiao
