// The word search against a plain one: a map of the lists' words, tried from
// the longest length down at each place, on real text and on every word of
// the built-in lists cut at every place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "convert/Direction.h"
#include "convert/WordConverter.h"
#include "convert/WordStage.h"
#include "convert/sets/CharacterSet.h"
#include "resources/LinkedTables.h"
#include "tests/support/FileHelpers.h"
#include "text/WordTables.h"

namespace ziqiao::cli::test {
namespace {

using Codes = std::vector<std::uint16_t>;

// A list's words of two symbols or more by their source, and its
// one-symbol entries alone as a list of its own.
template <class Symbol>
struct Split {
    std::map<std::vector<Symbol>, std::vector<Symbol>> words;
    std::vector<Symbol> characters;
    std::map<Symbol, std::size_t> longest;  // by first symbol, to try no longer
};

template <class Symbol>
Split<Symbol> SplitList(std::span<const Symbol> list) {
    Split<Symbol> s;
    for (std::size_t i = 0; i < list.size() && list[i] != 0;) {
        // n source symbols, then m output ones: m is n unless given above bit 16.
        const std::size_t n = list[i] & 0xFFFF;
        const std::size_t m = (std::size_t{list[i]} >> 16) != 0 ? std::size_t{list[i]} >> 16 : n;
        const auto entry = list.subspan(i, 1 + n + m);
        if (n == 1 && m == 1) {
            s.characters.insert(s.characters.end(), entry.begin(), entry.end());
        } else {
            const auto key = entry.subspan(1, n), value = entry.subspan(1 + n);
            s.words[{key.begin(), key.end()}] = {value.begin(), value.end()};
            s.longest[key[0]] = std::max(s.longest[key[0]], n);
        }
        i += 1 + n + m;
    }
    return s;
}

// The lists of the command line: each direction in each region, and with
// Taiwan's vocabulary.
struct List {
    const char* name;
    ConversionDirection direction;
    Region region;
    bool phrases;
};
constexpr List kLists[] = {
    {"to traditional", ToTraditional, Region::Standard, false},
    {"to traditional, Taiwan", ToTraditional, Region::Taiwan, false},
    {"to traditional, Hong Kong", ToTraditional, Region::HongKong, false},
    {"to traditional, Taiwan's words", ToTraditional, Region::Taiwan, true},
    {"to simplified", ToSimplified, Region::Standard, false},
    {"to simplified, Taiwan", ToSimplified, Region::Taiwan, false},
    {"to simplified, Hong Kong", ToSimplified, Region::HongKong, false},
    {"to simplified, Taiwan's words", ToSimplified, Region::Taiwan, true},
};

// Codes: the pairs found as the scan finds them; at each, the longest word
// of the map, else the pair by the one-code entries and the table.
struct PlainCodes {
    PlainCodes(std::span<const std::uint16_t> list, ConversionTable table,
               ConversionDirection direction)
        : split(SplitList(list)),
          rules(RulesOf(direction)),
          characters(split.characters, table, direction) {}

    ByteString Convert(ByteString text, std::size_t& lost) const {
        auto* data = reinterpret_cast<unsigned char*>(text.data());
        const std::size_t n = text.size();
        for (std::size_t j = 0; j < n;) {
            if (data[j] < rules.minLead || j + 1 == n || data[j + 1] < rules.minTrail) {
                ++j;
                continue;
            }
            const auto most =
                split.longest.find(static_cast<std::uint16_t>(data[j] << 8 | data[j + 1]));
            std::size_t length =
                most == split.longest.end() ? 0 : std::min(most->second, (n - j) / 2);
            for (; length >= 2; --length) {
                Codes key;
                for (std::size_t k = 0; k < length; ++k)
                    key.push_back(
                        static_cast<std::uint16_t>(data[j + 2 * k] << 8 | data[j + 2 * k + 1]));
                const auto found = split.words.find(key);
                if (found == split.words.end()) continue;
                for (std::size_t k = 0; k < length; ++k) {
                    data[j + 2 * k] = static_cast<unsigned char>(found->second[k] >> 8);
                    data[j + 2 * k + 1] = static_cast<unsigned char>(found->second[k]);
                }
                break;
            }
            if (length >= 2) {
                j += 2 * length;
                continue;
            }
            lost += characters.Scan(data + j, 2, true).fillers;
            j += 2;
        }
        return text;
    }

    Split<std::uint16_t> split;
    const DirectionRules& rules;
    WordConverter characters;  // no word of two codes: no search
};

struct Scanned {
    ByteString out;
    std::size_t lost = 0;
};

Scanned ScanWhole(const WordConverter& words, ByteString text) {
    const ScanResult r =
        words.Scan(reinterpret_cast<unsigned char*>(text.data()), text.size(), true);
    EXPECT_EQ(r.done, text.size());
    return {text, r.fillers};
}

// The same text in two spans cut at `cut`, as a stream gives it.
Scanned ScanCut(const WordConverter& words, const ByteString& text, std::size_t cut) {
    ByteString first = text.substr(0, cut);
    const ScanResult r =
        words.Scan(reinterpret_cast<unsigned char*>(first.data()), first.size(), false);
    EXPECT_LE(first.size() - r.done, words.MaxHeld());
    const Scanned rest = ScanWhole(words, first.substr(r.done) + text.substr(cut));
    return {first.substr(0, r.done) + rest.out, r.fillers + rest.lost};
}

ByteString Bytes(const Codes& codes) {
    ByteString out;
    for (const std::uint16_t c : codes) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

ConversionTable TableOf(ConversionDirection direction) {
    static const ConversionTables tables = FindTables().tables;
    return direction == ToSimplified ? tables.big5ToGb : tables.gbToBig5;
}

// A list's words in the search under test and in the plain one.
struct Searches {
    explicit Searches(const List& l)
        : words(WordsOf(l.direction, l.region, l.phrases), TableOf(l.direction), l.direction),
          plain(WordsOf(l.direction, l.region, l.phrases), TableOf(l.direction), l.direction) {}
    WordConverter words;
    PlainCodes plain;
};

#ifdef ZIQIAO_REAL_CORPUS_DIR
// A megabyte of it, cut at a line end: every word of real text is there many
// times over, and the plain search stays quick under the sanitizers.
ByteString RealText(ConversionDirection direction) {
    ByteString text = ReadFile(ByteString(ZIQIAO_REAL_CORPUS_DIR) +
                               (direction == ToSimplified ? "/real-big5.txt" : "/real-gb2312.txt"));
    text.resize(text.rfind('\n', 1'000'000) + 1);
    return text;
}

TEST(WordSearch, AgreesWithAPlainSearchOnRealText) {
    for (const List& l : kLists) {
        const Searches both(l);
        const WordConverter& words = both.words;
        const PlainCodes& plain = both.plain;
        const ByteString text = RealText(l.direction);
        std::size_t lost = 0;
        const ByteString expected = plain.Convert(text, lost);
        const Scanned got = ScanWhole(words, text);
        EXPECT_EQ(got.lost, lost) << l.name;
        // Where they part, the first place only, not a megabyte.
        const auto at =
            std::mismatch(got.out.begin(), got.out.end(), expected.begin(), expected.end());
        EXPECT_TRUE(at.first == got.out.end())
            << l.name << ": first differs at byte " << (at.first - got.out.begin());
        EXPECT_NE(expected, text) << l.name;  // it converted something
    }
}
#endif

// Each word alone, with its tail and its head beside it (where a shorter word
// or another word must win), whole and cut at every byte.
TEST(WordSearch, AgreesWithAPlainSearchOnEveryWordCutEveryWay) {
    for (const List& l : kLists) {
        const Searches both(l);
        const WordConverter& words = both.words;
        const PlainCodes& plain = both.plain;
        std::size_t checked = 0, failed = 0;
        for (const auto& [key, value] : plain.split.words) {
            const ByteString word = Bytes(key);
            const ByteString text = word + word.substr(2) + "\n" + word.substr(0, word.size() - 2);
            std::size_t lost = 0;
            const ByteString expected = plain.Convert(text, lost);
            for (std::size_t cut = 0; cut <= text.size() && failed < 5; ++cut) {
                const Scanned got =
                    cut == text.size() ? ScanWhole(words, text) : ScanCut(words, text, cut);
                ++checked;
                if (got.out == expected && got.lost == lost) continue;
                ++failed;
                ADD_FAILURE() << l.name << ": word of " << key.size() << " codes at "
                              << ::testing::PrintToString(key) << ", cut at " << cut;
            }
        }
        EXPECT_GT(plain.split.words.size(), 200u) << l.name;
        EXPECT_GT(checked, 10 * plain.split.words.size()) << l.name;
    }
}

// Unicode: the same, through the word stage and its map of values.
struct PlainScalars {
    explicit PlainScalars(std::span<const char32_t> list)
        : split(SplitList(list)), characters(split.characters) {}

    std::u32string Convert(const std::u32string& in) {
        std::u32string out;
        std::vector<std::uint32_t> from;
        for (std::size_t i = 0; i < in.size();) {
            const auto most = split.longest.find(in[i]);
            std::size_t length =
                most == split.longest.end() ? 0 : std::min(most->second, in.size() - i);
            for (; length >= 1; --length) {
                const std::u32string_view key = std::u32string_view(in).substr(i, length);
                const auto found = split.words.find({key.begin(), key.end()});
                if (found == split.words.end()) continue;
                out.append(found->second.begin(), found->second.end());
                break;
            }
            if (length >= 1) {
                i += length;
                continue;
            }
            characters.Convert(std::u32string_view(in).substr(i, 1), true, out, from);
            ++i;
        }
        return out;
    }

    Split<char32_t> split;
    WordStage characters;  // no word: no search
};

TEST(WordSearch, TheWordStageAgreesWithAPlainSearch) {
    for (const List& l : kLists) {
        const ConversionDirection direction = l.direction;
        const std::span<const char32_t> list = ScalarWordsOf(direction, l.region, l.phrases);
        WordStage stage(list);
        PlainScalars plain(list);
        std::size_t failed = 0;
        for (const auto& [key, value] : plain.split.words) {
            const std::u32string word(key.begin(), key.end());
            const std::u32string text =
                word + word.substr(1) + U"\n" + word.substr(0, word.size() - 1);
            const std::u32string expected = plain.Convert(text);
            // Whole, and in two pieces cut at every value.
            for (std::size_t cut = 0; cut <= text.size() && failed < 5; ++cut) {
                std::u32string out;
                std::vector<std::uint32_t> from;
                const std::size_t done =
                    stage.Convert(text.substr(0, cut), cut == text.size(), out, from);
                EXPECT_LE(cut - done, stage.MaxHeld());
                stage.Convert(text.substr(done), true, out, from);
                if (out == expected) continue;
                ++failed;
                ADD_FAILURE() << l.name << ": word of " << key.size() << " values, cut at " << cut;
            }
        }
        EXPECT_GT(plain.split.words.size(), 200u) << l.name;
#ifdef ZIQIAO_REAL_CORPUS_DIR
        const ByteString text = RealText(direction);
        std::u32string in;
        std::vector<BadCode> bad;
        MakeDecoder(direction == ToSimplified ? SetId::Cp950 : SetId::Gb2312)
            ->Decode(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                     true, in, bad);
        const std::u32string expected = plain.Convert(in);
        std::u32string got;
        std::vector<std::uint32_t> from;
        EXPECT_EQ(stage.Convert(in, true, got, from), in.size());
        EXPECT_NE(expected, in) << l.name;
        const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        EXPECT_TRUE(at.first == got.end() && got.size() == expected.size())
            << l.name << ": first differs at value " << (at.first - got.begin());
#endif
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
