#include "text/InputCheck.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "convert/PairScan.h"
#include "tests/cli/Encoded.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TestTables.h"
#include "text/StreamConverter.h"

namespace ziqiao::cli::test {
namespace {

std::span<const unsigned char> AsBytes(const ByteString& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

Suspicion Check(const ByteString& sample, ConversionDirection direction, bool whole = true) {
    return CheckInput(AsBytes(sample), whole, direction);
}

ByteString Sample(const char* name) {
    return ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) + "/" + name);
}

// Every sample in both directions: its own raises nothing, the other set
// is named where it can be told, UTF-8 always.
TEST(InputCheck, RealTextOfEachSet) {
    struct Case {
        const char* file;
        Suspicion toSimplified;
        Suspicion toTraditional;
    };
    const Case cases[] = {
        {"taohuayuan-big5.txt", Suspicion::None, Suspicion::AlreadyBig5},
        {"taohuayuan-gb2312.txt", Suspicion::AlreadyGb2312, Suspicion::None},
        {"taohuayuan-utf8.txt", Suspicion::Utf8, Suspicion::Utf8},
        // Too few characters to tell one set from the other: no alarm.
        {"settings-big5.ini", Suspicion::None, Suspicion::None},
        {"settings-gb2312.ini", Suspicion::None, Suspicion::None},
    };
    for (const Case& c : cases) {
        const ByteString text = Sample(c.file);
        EXPECT_EQ(Check(text, ToSimplified), c.toSimplified) << c.file;
        EXPECT_EQ(Check(text, ToTraditional), c.toTraditional) << c.file;
    }
}

#ifdef ZIQIAO_TEST_CORPUS_DIR
// The benchmark corpora, looked at as the program does: the first megabyte,
// cut wherever it falls.
TEST(InputCheck, GeneratedCorporaOfEachSet) {
    const ByteString big5 = ReadFile(ZIQIAO_TEST_CORPUS_DIR "/big5.txt").substr(0, kCheckedPrefix);
    const ByteString gb = ReadFile(ZIQIAO_TEST_CORPUS_DIR "/gb2312.txt").substr(0, kCheckedPrefix);
    EXPECT_EQ(Check(big5, ToSimplified, false), Suspicion::None);
    EXPECT_EQ(Check(gb, ToTraditional, false), Suspicion::None);
    EXPECT_EQ(Check(big5, ToTraditional, false), Suspicion::AlreadyBig5);
    EXPECT_EQ(Check(gb, ToSimplified, false), Suspicion::AlreadyGb2312);
    // Cut at every point of its first lines, a real text stays unsuspicious.
    for (std::size_t cut = 0; cut < 600; ++cut) {
        ASSERT_EQ(Check(big5.substr(0, cut), ToSimplified, false), Suspicion::None) << cut;
        ASSERT_EQ(Check(gb.substr(0, cut), ToTraditional, false), Suspicion::None) << cut;
    }
}
#else
TEST(InputCheck, GeneratedCorporaOfEachSet) { GTEST_SKIP() << "no Python to generate the corpora"; }
#endif

TEST(InputCheck, ByteStructureCases) {
    const ByteString utf8 = "中文，UTF-8 文字";  // this file is UTF-8
    struct Case {
        const char* name;
        ByteString sample;
        bool whole;
        Suspicion expected;  // the same in both directions
    };
    const Case cases[] = {
        {"empty", "", true, Suspicion::None},
        {"ASCII", "plain text\r\nonly\n", true, Suspicion::None},
        {"UTF-8 BOM",
         "\xEF\xBB\xBF"
         "abc",
         true, Suspicion::Utf8ByteOrderMark},
        {"UTF-8 BOM alone", "\xEF\xBB\xBF", true, Suspicion::Utf8ByteOrderMark},
        {"UTF-16LE BOM", Bytes({0xFF, 0xFE, 'a', 0}), true, Suspicion::Utf16ByteOrderMark},
        {"UTF-16BE BOM", Bytes({0xFE, 0xFF, 0, 'a'}), true, Suspicion::Utf16ByteOrderMark},
        {"UTF-8 text", utf8, true, Suspicion::Utf8},
        {"UTF-8 cut inside a character", utf8.substr(0, 7), false, Suspicion::Utf8},
        // The file itself ends inside a character: not valid UTF-8, and
        // not well-formed in either set either, so no claim.
        {"UTF-8 whose file ends inside a character", utf8.substr(0, 4), true, Suspicion::None},
        {"UTF-8 overlong", "\xE4\xB8\xAD\xC0\xAF", true, Suspicion::None},
        {"UTF-8 surrogate", "\xE4\xB8\xAD\xED\xA0\x80", true, Suspicion::None},
        {"stray bytes 0x80", "abc\x80\x80", true, Suspicion::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.sample, ToSimplified, c.whole), c.expected) << c.name;
        EXPECT_EQ(Check(c.sample, ToTraditional, c.whole), c.expected) << c.name;
    }
}

TEST(InputCheck, OtherSetNeedsEnoughPairsToTell) {
    // 国 in GB2312, also a well-formed BIG5 pair with a trail from 0xA1 on.
    ByteString gb;
    for (int i = 0; i < 31; ++i) gb += "\xB9\xFA";
    EXPECT_EQ(Check(gb, ToSimplified), Suspicion::None);
    gb += "\xB9\xFA";
    EXPECT_EQ(Check(gb, ToSimplified), Suspicion::AlreadyGb2312);
    // One BIG5-only pair among them (a trail below 0xA1) and it is BIG5 again.
    EXPECT_EQ(Check(gb + "\xA4\x40", ToSimplified), Suspicion::None);

    // BIG5 given as GB2312 needs pairs that GB2312 never holds, enough of them.
    ByteString big5 = gb;
    for (int i = 0; i < 7; ++i) big5 += "\xA4\x40";
    EXPECT_EQ(Check(big5, ToTraditional), Suspicion::None);
    big5 += "\xA4\x40";
    EXPECT_EQ(Check(big5, ToTraditional), Suspicion::AlreadyBig5);
}

// Too short for the pairs to tell, the reading does: a few hanzi in the
// wrong set are refused, however few.
TEST(InputCheck, ShortTextInTheOtherSetIsToldByItsReading) {
    struct Case {
        const char* text;
        const char* set;  // the text is written in
        Suspicion toSimplified, toTraditional;
    };
    const Case cases[] = {
        {"这是一个测试", "GB2312", Suspicion::AlreadyGb2312, Suspicion::None},
        {"中文", "GB2312", Suspicion::AlreadyGb2312, Suspicion::None},
        {"中文\n", "GB2312", Suspicion::AlreadyGb2312, Suspicion::None},
        {"中文 readme", "GB2312", Suspicion::AlreadyGb2312, Suspicion::None},
        {"中文", "BIG5", Suspicion::None, Suspicion::AlreadyBig5},
        {"天文 日本", "BIG5", Suspicion::None, Suspicion::AlreadyBig5},
        // BIG5 with trails below 0xA1 is no GB2312 at all: the whole-input
        // check refuses it, not this one.
        {"這是一個測試", "BIG5", Suspicion::None, Suspicion::None},
        // Read as BIG5 these are common hanzi (A6..A9: Greek, Cyrillic,
        // pinyin, box drawing in GB2312): no sign of BIG5.
        {"│表│", "GB2312", Suspicion::None, Suspicion::None},
        {"αβγ", "GB2312", Suspicion::None, Suspicion::None},
        // A kana or two of BIG5's reading, the rest GB2312's level 1.
        {"未來", "BIG5", Suspicion::None, Suspicion::None},
        // Read as BIG5, GB2312's 你好 are common hanzi too (斕 and 疄 are
        // not, but two of two are needed): nothing to tell by.
        {"你好", "GB2312", Suspicion::None, Suspicion::None},
        // One hanzi is not enough.
        {"中", "GB2312", Suspicion::None, Suspicion::None},
        {"中", "BIG5", Suspicion::None, Suspicion::None},
    };
    for (const Case& c : cases) {
        const ByteString text = Encoded(c.text, c.set);
        EXPECT_EQ(Check(text, ToSimplified), c.toSimplified) << c.text << " in " << c.set;
        EXPECT_EQ(Check(text, ToTraditional), c.toTraditional) << c.text << " in " << c.set;
    }
}

#ifdef ZIQIAO_REAL_CORPUS_DIR
// Real text cut at line ends, every slice of at least 4 hanzi up to where
// the pairs prove the set: none is refused in its own direction. Slices of
// the other set are mostly refused (how many is said).
TEST(InputCheck, NoSliceOfRealTextIsRefused) {
    struct Case {
        const char* file;
        ConversionDirection own;
        bool (*hanzi)(unsigned char lead);
        std::size_t otherInFour;  // of four short slices given the other way, at least refused
    };
    // BIG5 given to -t breaks GB2312's structure, which the whole-input check
    // refuses: this one is left little to tell.
    const Case cases[] = {
        {"/real-big5.txt", ToSimplified, [](unsigned char b) { return b >= 0xA4 && b <= 0xF9; }, 0},
        {"/real-gb2312.txt", ToTraditional, [](unsigned char b) { return b >= 0xB0 && b <= 0xF7; },
         1},
    };
    for (const Case& c : cases) {
        const ByteString text = ReadFile(ByteString(ZIQIAO_REAL_CORPUS_DIR) + c.file);
        ASSERT_GT(text.size(), 1'000'000u) << c.file;
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') starts.push_back(i + 1);
        std::size_t slices = 0, refusedOwn = 0, shortOnes = 0, refusedOther = 0;
        ByteString firstRefused;
        for (std::size_t from = 0; from + 1 < starts.size(); ++from) {
            std::size_t pairs = 0, hanzi = 0;
            // Past 48 pairs the pairs tell (a lone line of more stands for
            // itself); past 2 KB it is no short text.
            for (std::size_t to = from + 1; to < starts.size() && pairs < 48 &&
                                            (to == from + 1 || starts[to] - starts[from] <= 2048);
                 ++to) {
                const std::size_t before = pairs;
                for (std::size_t i = starts[to - 1]; i + 1 < starts[to]; ++i) {
                    const auto b = static_cast<unsigned char>(text[i]);
                    if (b < 0x80) continue;
                    ++pairs;
                    hanzi += static_cast<std::size_t>(c.hanzi(b));
                    ++i;
                }
                // A line of ASCII alone changes nothing the check reads but the length.
                if (hanzi < 4 || (pairs == before && to != from + 1)) continue;
                const std::span<const unsigned char> slice =
                    AsBytes(text).subspan(starts[from], starts[to] - starts[from]);
                ++slices;
                if (CheckInput(slice, true, c.own) != Suspicion::None && refusedOwn++ == 0)
                    firstRefused = text.substr(starts[from], slice.size());
                if (pairs < 32) {
                    ++shortOnes;
                    const ConversionDirection other =
                        c.own == ToSimplified ? ToTraditional : ToSimplified;
                    refusedOther +=
                        static_cast<std::size_t>(CheckInput(slice, true, other) != Suspicion::None);
                }
            }
        }
        EXPECT_GT(slices, 100'000u) << c.file;
        EXPECT_EQ(refusedOwn, 0u) << c.file << ", the first: " << firstRefused;
        EXPECT_GE(refusedOther * 4, shortOnes * c.otherInFour) << c.file;
        std::printf("%s: %zu slices, none refused; of %zu short ones, %zu refused the other way\n",
                    c.file + 1, slices, shortOnes, refusedOther);
    }
}
#endif

struct Checked {
    std::uint64_t malformed;
    std::optional<SourceCheck::Malformed> first;
    bool otherClean;
    std::size_t firstOffset = 0;  // of the first place, by the plain reading
};

// Fed in pieces cut at `cuts`, as the read loop hands them over.
Checked Stream(const ByteString& text, ConversionDirection direction,
               std::initializer_list<std::size_t> cuts = {}) {
    SourceCheck check(direction);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        check.Feed(AsBytes(text.substr(from, cut - from)));
        from = cut;
    }
    check.Feed(AsBytes(text.substr(from)));
    check.Finish();
    return {check.MalformedCount(), check.First(), check.CleanInOtherSet()};
}

// Real text of each set, and every prefix of it, cut into two pieces at
// every point: never a malformed place.
TEST(SourceCheck, RealTextOfEachSetAndEveryPrefixIsClean) {
    struct Case {
        const char* file;
        ConversionDirection direction;
    };
    for (const Case& c :
         {Case{"taohuayuan-big5.txt", ToSimplified}, Case{"taohuayuan-gb2312.txt", ToTraditional},
          Case{"settings-big5.ini", ToSimplified}, Case{"settings-gb2312.ini", ToTraditional}}) {
        const ByteString text = Sample(c.file);
        ASSERT_EQ(Stream(text, c.direction).malformed, 0u) << c.file;
        for (std::size_t end = 0; end <= text.size(); ++end) {
            // A prefix cut inside a pair ends in a lone lead byte: that one
            // place, at the very end, and nothing before it.
            const ByteString prefix = text.substr(0, end);
            const Checked whole = Stream(prefix, c.direction);
            if (whole.malformed != 0) {
                ASSERT_EQ(whole.malformed, 1u) << c.file << " " << end;
                ASSERT_FALSE(whole.first->pair) << c.file << " " << end;
                ASSERT_TRUE(static_cast<unsigned char>(prefix.back()) >= 0xA1) << end;
            }
            const Checked cut = Stream(prefix, c.direction, {end / 2});
            ASSERT_EQ(cut.malformed, whole.malformed) << c.file << " " << end;
        }
    }
}

#ifdef ZIQIAO_TEST_CORPUS_DIR
TEST(SourceCheck, GeneratedCorporaAreCleanInTheirOwnSetOnly) {
    const ByteString big5 = ReadFile(ZIQIAO_TEST_CORPUS_DIR "/big5.txt");
    const ByteString gb = ReadFile(ZIQIAO_TEST_CORPUS_DIR "/gb2312.txt");
    EXPECT_EQ(Stream(big5, ToSimplified, {1000, 1001, 500000}).malformed, 0u);
    EXPECT_EQ(Stream(gb, ToTraditional, {7, 300001}).malformed, 0u);
    EXPECT_GT(Stream(big5, ToTraditional).malformed, 0u);
    // BIG5 given as GB2312 is told to be BIG5. GB2312's codes are BIG5 codes
    // too but for its row 0xC8, which BIG5's tables cannot convert; so GB2312
    // given as BIG5 is told apart there, and told to be GB2312.
    EXPECT_TRUE(Stream(big5, ToTraditional).otherClean);
    const Checked gbAsBig5 = Stream(gb, ToSimplified);
    EXPECT_GT(gbAsBig5.malformed, 0u);
    EXPECT_TRUE(gbAsBig5.otherClean);
}
#endif

// What is not clean text of the source set, wherever it stands.
TEST(SourceCheck, MalformedPlacesAndWhereTheFirstIs) {
    const ByteString mib(1024 * 1024, 'a');
    struct Case {
        const char* name;
        ByteString text;
        ConversionDirection direction;
        std::uint64_t malformed;
        std::uint64_t line, column;
        unsigned code;
        bool otherClean;
    };
    const Case cases[] = {
        // GBK's 镕 (0xE946) and a lead below 0xA1 given as GB2312.
        {"GBK to traditional", "\xB9\xFA\n\xE9\x46\x81\x40", ToTraditional, 2, 2, 1, 0xE946, false},
        {"GBK that is also BIG5", "\xB9\xFA\n\xE9\x46", ToTraditional, 1, 2, 1, 0xE946, true},
        {"Big5-HKSCS lead to simplified", "ab\x88\x40\xA4\x40", ToSimplified, 1, 1, 3, 0x8840,
         false},
        {"BIG5 user-defined row", "\xFA\x40", ToSimplified, 1, 1, 1, 0xFA40, false},
        {"BIG5 gap 0xA3C0", "\xA3\xC0", ToSimplified, 1, 1, 1, 0xA3C0, true},
        {"GB2312 row without codes", "\xAA\xA1", ToTraditional, 1, 1, 1, 0xAAA1, true},
        {"GB2312 gap in row 2", "\xA2\xA1", ToTraditional, 1, 1, 1, 0xA2A1, true},
        {"stray byte before a line end", "x\r\n\x80\n", ToSimplified, 1, 2, 1, 0x80, false},
        {"lead byte at the end", "abc\xA4", ToSimplified, 1, 1, 4, 0xA4, false},
        {"BIG5 given as GB2312", "\xA4\x40\xA4\xA4", ToTraditional, 1, 1, 1, 0xA440, true},
        {"UTF-8 after the first MiB", mib + "\n\xE4\xB8\xAD\xE6\x96\x87", ToSimplified, 1, 2, 5,
         0x9687, false},
    };
    for (const Case& c : cases) {
        for (const std::size_t cut : {std::size_t{1}, std::size_t{3}, c.text.size() - 1}) {
            if (cut >= c.text.size()) continue;
            const Checked r = Stream(c.text, c.direction, {cut});
            EXPECT_EQ(r.malformed, c.malformed) << c.name << " cut " << cut;
            ASSERT_TRUE(r.first.has_value()) << c.name;
            EXPECT_EQ(r.first->line, c.line) << c.name << " cut " << cut;
            EXPECT_EQ(r.first->column, c.column) << c.name << " cut " << cut;
            EXPECT_EQ(r.first->code, c.code) << c.name << " cut " << cut;
            EXPECT_EQ(r.otherClean, c.otherClean) << c.name << " cut " << cut;
        }
    }
}

// The code sets are those of glibc's converters, code for code.
// The GBK vertical forms that the conversion to GB2312 writes for BIG5's:
// GB2312 input may hold them, though glibc's GB2312 does not.
bool IsVerticalForm(unsigned code) {
    return (code >= 0xA6E0 && code <= 0xA6EB) || (code >= 0xA6EE && code <= 0xA6F2) ||
           code == 0xA6F4 || code == 0xA6F5;
}

// Codes of glibc's BIG5 (code page 950) that the tables cannot convert and
// the check therefore refuses: the euro, the user-defined codes after
// 0xC7FC, the ETEN row but for the two codes the tables write.
bool Big5OutsideTables(unsigned code) {
    return code == 0xA3E1 || (code >= 0xC7FD && code <= 0xC8FE) ||
           (code >= 0xF9D6 && code <= 0xF9FE && code != 0xF9DA && code != 0xF9FE);
}

TEST(SourceCheck, CodesAreTheSetsOfTheSystemsConverters) {
    for (const ConversionDirection d : {ToSimplified, ToTraditional}) {
        const char* set = d == ToSimplified ? "BIG5" : "GB2312";
        const iconv_t cd = ::iconv_open("WCHAR_T", set);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << set;
        int differ = 0;
        for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                wchar_t out[4];
                char* ip = in;
                char* op = reinterpret_cast<char*>(out);
                std::size_t il = 2, ol = sizeof out;
                ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
                const bool known =
                    ::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0 &&
                    op == reinterpret_cast<char*>(out + 1) &&  // one character, not two
                    !(d == ToSimplified && Big5OutsideTables(lead << 8 | trail));
                const bool clean = Stream(ByteString(in, 2), d).malformed == 0;
                if (d == ToTraditional && IsVerticalForm(lead << 8 | trail)) {
                    EXPECT_TRUE(clean) << std::hex << (lead << 8 | trail);
                    continue;
                }
                if (known != clean && ++differ < 5)
                    ADD_FAILURE() << set << std::hex << " 0x" << (lead << 8 | trail) << ": system "
                                  << known << ", ours " << clean;
            }
        }
        ::iconv_close(cd);
    }
}

// The codes of a set as glibc's converter knows them: one character from
// the two bytes.
std::vector<bool> SystemCodes(const char* set) {
    std::vector<bool> codes(65536);
    const iconv_t cd = ::iconv_open("WCHAR_T", set);
    if (cd == reinterpret_cast<iconv_t>(-1)) return codes;
    for (unsigned code = 0x8000; code < 0x10000; ++code) {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        wchar_t out[4];
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 2, ol = sizeof out;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        codes[code] = ::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0 &&
                      op == reinterpret_cast<char*>(out + 1);
        if (std::string_view(set) == "GB2312" && IsVerticalForm(code)) codes[code] = true;
        if (std::string_view(set) == "BIG5" && Big5OutsideTables(code)) codes[code] = false;
    }
    ::iconv_close(cd);
    return codes;
}

// Byte by byte, the plain way.
Checked Reference(const ByteString& text, const std::vector<bool>& own,
                  const std::vector<bool>& other) {
    Checked r{0, std::nullopt, true};
    std::uint64_t line = 1, lineStart = 0, otherPairs = 0;
    bool otherClean = true;
    for (std::size_t j = 0; j < text.size();) {
        const auto b = static_cast<unsigned char>(text[j]);
        if (b == '\n') {
            ++line;
            lineStart = j + 1;
        }
        if (b < 0x80) {
            ++j;
            continue;
        }
        const int t = j + 1 < text.size() ? static_cast<unsigned char>(text[j + 1]) : -1;
        const unsigned code = b << 8 | static_cast<unsigned>(t < 0 ? 0 : t);
        if (otherClean) {
            otherClean = t >= 0 && other[code];
            ++otherPairs;
        }
        std::size_t step = 2;
        if (t < 0 || !own[code]) {
            const bool pair = t >= 0x40;
            if (!r.first) {
                r.first = SourceCheck::Malformed{line, j - lineStart + 1, pair ? code : b, pair};
                r.firstOffset = j;
            }
            ++r.malformed;
            step = pair ? 2 : 1;
        }
        j += step;
    }
    r.otherClean = otherClean && otherPairs > 0;
    return r;
}

// Random text, mostly of pairs and line ends, against the plain reading,
// cut into pieces at random places.
TEST(SourceCheck, AgreesWithAPlainReadingOnRandomText) {
    const std::vector<bool> big5 = SystemCodes("BIG5"), gb = SystemCodes("GB2312");
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (int round = 0; round < 3000; ++round) {
        ByteString text;
        const std::size_t size = next() % 200;
        const unsigned mix = next() % 4;
        while (text.size() < size) {
            const unsigned r = next() % 100;
            if (r < 5) {
                text += '\n';
            } else if (r < 25 + 10 * mix) {
                text += static_cast<char>('A' + next() % 60);
            } else if (r < 97) {
                // A code of the set, most of the time.
                const std::vector<bool>& set = round % 2 == 0 ? big5 : gb;
                unsigned code;
                do code = 0xA100 + next() % 0x5E00;
                while (!set[code] && next() % 8 != 0);
                text += static_cast<char>(code >> 8);
                text += static_cast<char>(code & 0xFF);
            } else {
                text += static_cast<char>(0x80 + next() % 128);
            }
        }
        for (const ConversionDirection d : {ToSimplified, ToTraditional}) {
            const Checked want =
                Reference(text, d == ToSimplified ? big5 : gb, d == ToSimplified ? gb : big5);
            const std::size_t cut = text.empty() ? 0 : next() % text.size();
            const Checked got = Stream(text, d, {cut});
            ASSERT_EQ(got.malformed, want.malformed) << round;
            ASSERT_EQ(got.otherClean, want.otherClean) << round;
            ASSERT_EQ(got.first.has_value(), want.first.has_value()) << round;
            if (want.first) {
                ASSERT_EQ(got.first->line, want.first->line) << round;
                ASSERT_EQ(got.first->column, want.first->column) << round;
                ASSERT_EQ(got.first->code, want.first->code) << round;
            }
        }
    }
}

// Where the threaded conversion may cut: after a byte below 0xA1, or at an
// even distance into a run of bytes from 0xA1 on that begins afresh.
std::vector<std::size_t> CutPoints(const ByteString& text) {
    std::vector<std::size_t> cuts;
    std::size_t runStart = 0;
    for (std::size_t c = 1; c < text.size(); ++c) {
        const bool low = static_cast<unsigned char>(text[c - 1]) < 0xA1;
        if (low) runStart = c;
        if (low || (c - runStart) % 2 == 0) cuts.push_back(c);
    }
    return cuts;
}

// Checked piece by piece on their own and joined in order. Whether the
// check may hold the byte before a piece is taken widely: any byte from 0x80.
Checked Joined(const ByteString& text, ConversionDirection direction,
               const std::vector<std::size_t>& cuts) {
    SourceCheck check(direction);
    PieceCheck piece(direction);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        piece.Check(AsBytes(text).subspan(from, to - from),
                    from != 0 && static_cast<unsigned char>(text[from - 1]) >= 0x80);
        check.Join(piece);
        from = to;
    }
    check.Finish();
    return {check.MalformedCount(), check.First(), check.CleanInOtherSet()};
}

void ExpectSame(const Checked& got, const Checked& want, const std::string& where) {
    EXPECT_EQ(got.malformed, want.malformed) << where;
    EXPECT_EQ(got.otherClean, want.otherClean) << where;
    ASSERT_EQ(got.first.has_value(), want.first.has_value()) << where;
    if (!want.first) return;
    EXPECT_EQ(got.first->line, want.first->line) << where;
    EXPECT_EQ(got.first->column, want.first->column) << where;
    EXPECT_EQ(got.first->code, want.first->code) << where;
    EXPECT_EQ(got.first->pair, want.first->pair) << where;
}

// Pieces checked apart and joined give what one check of the whole gives,
// cut at any one point the threads may cut at, and at all of them at once.
TEST(PieceCheck, JoinedPiecesGiveTheWholeInputsCheck) {
    const ByteString texts[] = {
        "",
        "\xA4\x40\xB0\xEA\n\xA1\x40"
        "ab\r\n\xF9\xD6",                        // clean BIG5
        "\xB9\xFA\xCC\xE5\n\xD8\xAD\xA1\xA1 x",  // clean GB2312
        "\n\nab\n \xA3\xC0\n\xFA\x40",           // line feeds before the first
        "x\n\xA4\x40\xA4",                       // a lone lead at the end
        "\x80\n\xA4\x40",                        // a stray byte alone
        // Leads below 0xA1 that take the byte after the cut as their trail,
        // and runs after them read one byte on.
        "\x80\xA4\xA1\xA3\xC0\x41",
        "ab\n\x81\x40\xA4\xA4\xA4\xA4\xA4",
        "\x80\xA4\xA4\xA4\xA4\xA4\xA4\xA3\xC0\xA4",
        "\xA0\xA1\xA1\xA1\xA1\xA3\xE1\xC0\x9F\n\x9F\x9F\xA1",
        "\x80\x80\xA4\xA4\x80\xFF\xA1\x40\n\x9F\xA3\xC0",
    };
    for (const ByteString& text : texts) {
        const std::vector<std::size_t> cuts = CutPoints(text);
        for (const ConversionDirection d : {ToSimplified, ToTraditional}) {
            const Checked want = Stream(text, d);
            const std::string name =
                ::testing::PrintToString(text) + (d == ToSimplified ? " -s" : " -t");
            ExpectSame(Joined(text, d, {}), want, name);
            ExpectSame(Joined(text, d, cuts), want, name + " at every cut");
            for (const std::size_t cut : cuts)
                ExpectSame(Joined(text, d, {cut}), want, name + " cut " + std::to_string(cut));
        }
    }
    // And random text of the bytes that matter, at random subsets of the cuts.
    const unsigned char kAlphabet[] = {'\n', 'a',  0x40, 0x7E, 0x80, 0x9F, 0xA0, 0xA1, 0xA3,
                                       0xA4, 0xB0, 0xC0, 0xE1, 0xF7, 0xF9, 0xFE, 0xFF};
    std::uint32_t state = 99;
    auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (int round = 0; round < 2000; ++round) {
        ByteString text(next() % 40, '\0');
        for (char& c : text) c = static_cast<char>(kAlphabet[next() % sizeof kAlphabet]);
        std::vector<std::size_t> some;
        for (const std::size_t cut : CutPoints(text))
            if (next() % 3 == 0) some.push_back(cut);
        for (const ConversionDirection d : {ToSimplified, ToTraditional})
            ExpectSame(Joined(text, d, some), Stream(text, d),
                       ::testing::PrintToString(text) + " round " + std::to_string(round));
    }
}

// Up to 700 bytes of lines of codes of `own` (and of `also`, if given) and
// letters, with a rare byte from 0x80 on that may be no code: clean blocks
// before a dirty one.
ByteString MostlyCodes(std::uint32_t& state, const std::vector<bool>& own,
                       const std::vector<bool>* also) {
    auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    ByteString text;
    const std::size_t size = next() % 700;
    const unsigned bad = 1 + next() % 400;  // one byte in `bad` chances is no code
    while (text.size() < size) {
        const unsigned r = next() % 100;
        if (r < 4) {
            text += '\n';
        } else if (r < 30) {
            text += static_cast<char>('A' + next() % 60);
        } else if (next() % bad != 0) {
            unsigned code;
            do code = 0xA100 + next() % 0x5E00;
            while (!own[code] || (also != nullptr && !(*also)[code]));
            text += static_cast<char>(code >> 8);
            text += static_cast<char>(code & 0xFF);
        } else {
            text += static_cast<char>(0x80 + next() % 128);
        }
    }
    return text;
}

// The scan that checks as it converts, on every instruction set: it stops
// at the block of the first malformed place, unconverted, and what it
// converted before is what the plain scan gives, with the lines and the
// other set's verdict of the plain reading. Long spans of codes of the set
// with a rare bad byte, so that clean blocks come before the dirty one.
class CheckedScanTest : public ::testing::TestWithParam<ScanPath> {};

TEST_P(CheckedScanTest, StopsAtTheFirstMalformedBlockAndConvertsAsThePlainScan) {
    const ScanPath path = GetParam();
    if (!ScanPathSupported(path)) GTEST_SKIP() << "this processor lacks " << ScanPathName(path);
    TestTables t;
    const PairTable toSimplified = PairTable::ToSimplified(t.tables.big5ToGb);
    const PairTable toTraditional = PairTable::ToTraditional(t.tables.gbToBig5);
    const std::vector<bool> big5 = SystemCodes("BIG5"), gb = SystemCodes("GB2312");
    std::uint32_t state = 4242;
    for (int round = 0; round < 600; ++round) {
        const bool simplified = round % 2 == 0;
        const std::vector<bool>& own = simplified ? big5 : gb;
        const std::vector<bool>& other = simplified ? gb : big5;
        const ByteString text = MostlyCodes(state, own, round % 3 == 0 ? &other : nullptr);
        const PairTable& pairs = simplified ? toSimplified : toTraditional;
        ByteString plain = text, checked = text;
        auto* p = reinterpret_cast<unsigned char*>(checked.data());
        const ScanResult whole =
            ScanOnPath(path, simplified, {}, &pairs, reinterpret_cast<unsigned char*>(plain.data()),
                       plain.size(), true);
        CheckedPrefix prefix;
        const ScanResult first = ScanCheckedOnPath(path, pairs, p, checked.size(), prefix);
        const std::string where = "round " + std::to_string(round);
        ASSERT_EQ(first.done, prefix.clean) << where;
        const ScanResult rest = ScanOnPath(path, simplified, {}, &pairs, p + prefix.clean,
                                           checked.size() - prefix.clean, true);
        ASSERT_EQ(checked, plain) << where;
        EXPECT_EQ(first.fillers + rest.fillers, whole.fillers) << where;

        const Checked want = Reference(text, own, other);
        if (want.malformed == 0) {
            EXPECT_EQ(prefix.clean, text.size()) << where;
        } else {
            EXPECT_LE(prefix.clean, want.firstOffset) << where;
            EXPECT_LT(want.firstOffset, prefix.clean + 65) << where;
        }
        const ByteString before = text.substr(0, prefix.clean);
        const std::size_t feeds =
            static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        EXPECT_EQ(prefix.lines, feeds) << where;
        EXPECT_EQ(prefix.lineStart, feeds == 0 ? 0 : before.rfind('\n') + 1) << where;
        EXPECT_EQ(prefix.otherClean && prefix.pairs > 0, Reference(before, own, other).otherClean)
            << where;
    }
}

// Every two bytes from 0x80 on, alone amid letters, at each place of a
// block: clean exactly when they are a code of the system's converter for
// the set, and clean in the other set when a code of that one.
TEST_P(CheckedScanTest, EveryCodeAsTheSystemsConverters) {
    const ScanPath path = GetParam();
    if (!ScanPathSupported(path)) GTEST_SKIP() << "this processor lacks " << ScanPathName(path);
    TestTables t;
    const std::vector<bool> big5 = SystemCodes("BIG5"), gb = SystemCodes("GB2312");
    for (const bool simplified : {true, false}) {
        const PairTable pairs = simplified ? PairTable::ToSimplified(t.tables.big5ToGb)
                                           : PairTable::ToTraditional(t.tables.gbToBig5);
        const std::vector<bool>& own = simplified ? big5 : gb;
        const std::vector<bool>& other = simplified ? gb : big5;
        int differ = 0;
        for (unsigned code = 0x8000; code < 0x10000; ++code) {
            if ((code & 0xFF) < 0x40) continue;
            // Before the block's end, across it, and at the span's end.
            for (const std::size_t at : {std::size_t{5}, std::size_t{63}, std::size_t{126}}) {
                ByteString text(128, 'a');
                text[at] = static_cast<char>(code >> 8);
                text[at + 1] = static_cast<char>(code & 0xFF);
                CheckedPrefix prefix;
                ScanCheckedOnPath(path, pairs, reinterpret_cast<unsigned char*>(text.data()),
                                  text.size(), prefix);
                const bool clean = prefix.clean == text.size();
                const bool otherClean = clean && prefix.otherClean;
                if ((clean != own[code] || otherClean != (own[code] && other[code])) &&
                    ++differ < 5)
                    ADD_FAILURE() << (simplified ? "BIG5" : "GB2312") << std::hex << " 0x" << code
                                  << std::dec << " at " << at << ": clean " << clean
                                  << ", in the other set " << otherClean;
            }
        }
        EXPECT_EQ(differ, 0) << (simplified ? "BIG5" : "GB2312");
    }
}

// A stream converter that feeds the check as it converts, in pieces of
// every size (so with a lead held between them): the check and the bytes
// of a check fed apart and a converter alone.
TEST(SourceCheck, FedByTheConverterAsFedApart) {
    TestTables t;
    const std::vector<bool> big5 = SystemCodes("BIG5"), gb = SystemCodes("GB2312");
    std::uint32_t state = 777;
    for (int round = 0; round < 400; ++round) {
        const ConversionDirection d = round % 2 == 0 ? ToSimplified : ToTraditional;
        const ByteString text = MostlyCodes(state, d == ToSimplified ? big5 : gb, nullptr);
        const std::size_t piece = 1 + state % 150;
        const ConversionTable table = d == ToSimplified ? t.tables.big5ToGb : t.tables.gbToBig5;
        auto run = [&](SourceCheck* check) {
            StreamConverter converter(table, d, LineForm::Raw, piece);
            if (check != nullptr) converter.SetCheck(check);
            ByteString out;
            for (std::size_t from = 0; from < text.size(); from += piece) {
                const std::size_t n = std::min(piece, text.size() - from);
                std::memcpy(converter.Space().data(), text.data() + from, n);
                const std::span<const unsigned char> o = converter.Convert(n);
                out.append(reinterpret_cast<const char*>(o.data()), o.size());
            }
            const std::span<const unsigned char> o = converter.Finish();
            return out.append(reinterpret_cast<const char*>(o.data()), o.size());
        };
        SourceCheck check(d);
        const ByteString out = run(&check);
        check.Finish();
        const std::string where = "round " + std::to_string(round);
        ASSERT_EQ(out, run(nullptr)) << where;
        ExpectSame({check.MalformedCount(), check.First(), check.CleanInOtherSet()},
                   Stream(text, d), where);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CheckedScanTest,
                         ::testing::Values(ScanPath::Portable, ScanPath::Sse2, ScanPath::Avx2,
                                           ScanPath::Avx512),
                         [](const auto& p) { return std::string(ScanPathName(p.param)); });

}  // namespace
}  // namespace ziqiao::cli::test
