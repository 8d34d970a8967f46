#include "InputCheck.h"

#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

std::span<const unsigned char> AsBytes(const ByteString& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

Suspicion Check(const ByteString& sample, ConversionDirection direction, bool whole = true) {
    return CheckInput(AsBytes(sample), whole, direction);
}

ByteString Sample(const char* name) {
    return ReadFile(ByteString(ZIQIAO_CLI_DATA_DIR) + "/" + name);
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

#ifdef ZIQIAO_CLI_CORPUS_DIR
// The benchmark corpora, looked at as the program does: the first megabyte,
// cut wherever it falls.
TEST(InputCheck, GeneratedCorporaOfEachSet) {
    const ByteString big5 = ReadFile(ZIQIAO_CLI_CORPUS_DIR "/big5.txt").substr(0, kCheckedPrefix);
    const ByteString gb = ReadFile(ZIQIAO_CLI_CORPUS_DIR "/gb2312.txt").substr(0, kCheckedPrefix);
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

TEST(InputCheck, TextsNameTheSourceSet) {
    EXPECT_EQ(SuspicionText(Suspicion::Utf8, ToSimplified), "looks like UTF-8, not BIG5");
    EXPECT_EQ(SuspicionText(Suspicion::Utf8, ToTraditional), "looks like UTF-8, not GB2312");
}

}  // namespace
}  // namespace ziqiao::cli::test
