// The conversion through Unicode: against glibc's iconv for every pair of
// sets on real text, the same in pieces of any size, and the script stage.
#include "convert/sets/Pivot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "convert/sets/CharacterStage.h"
#include "convert/sets/WordsOverCharacters.h"
#include "tests/convert/IconvOracle.h"
#include "tests/convert/TableFiles.h"

namespace ziqiao {
namespace {

const char* GlibcName(SetId set) {
    switch (set) {
        case SetId::Big5:
        case SetId::Cp950:
            return "BIG5";
        case SetId::Big5Hkscs:
            return "BIG5-HKSCS";
        case SetId::Gb2312:
            return "EUC-CN";
        case SetId::Gbk:
            return "GBK";
        case SetId::Gb18030:
            return "GB18030";
        case SetId::Utf8:
            return "UTF-8";
        case SetId::Utf16:
            return "UTF-16";
    }
    return "";
}

std::u32string Decode(SetId set, const std::string& bytes) {
    std::u32string out;
    std::vector<BadCode> bad;
    MakeDecoder(set)->Decode({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                             true, out, bad);
    EXPECT_TRUE(bad.empty());
    return out;
}

std::string Encode(SetId set, const std::u32string& values) {
    std::string out;
    std::vector<std::uint32_t> lost;
    MakeEncoder(set)->Encode(values, true, out, lost);
    EXPECT_TRUE(lost.empty());
    return out;
}

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Real text with every kind of character the sets tell apart: symbols,
// the euro, box drawing, HKSCS, beyond the BMP, CR LF.
std::u32string Sample() {
    return Decode(SetId::Utf8, Text(ZIQIAO_SOURCE_DIR "/tests/data/taohuayuan-utf8.txt") +
                                   "裏面的碁盤和銹鐵，價格€100。╔═╗\r\n佢哋喺度食緊嘢 Ê̄ ê̌\n"
                                   "这是𠮷野家的汉字😀\n朱镕基说：“啰嗦”是个问题。");
}

std::string Convert(PivotConverter& pivot, const std::string& bytes, std::size_t piece) {
    std::string out;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto part = pivot.Convert({data + at, std::min(piece, bytes.size() - at)});
        out.append(reinterpret_cast<const char*>(part.data()), part.size());
    }
    const auto rest = pivot.Finish();
    return out.append(reinterpret_cast<const char*>(rest.data()), rest.size());
}

// Only the encoding changes: the bytes iconv writes, of the characters both
// sets hold, whole and in pieces of 1, 2, 3 and 7 bytes.
TEST(Pivot, EveryPairWritesWhatIconvWrites) {
    const std::u32string sample = Sample();
    for (const SetId from : kAllSets) {
        const std::unique_ptr<Encoder> in = MakeEncoder(from);
        for (const SetId to : kAllSets) {
            // glibc's BIG5 is code page 950, which BIG5 differs from.
            const SetId glibcFrom = from == SetId::Big5 ? SetId::Cp950 : from;
            const std::unique_ptr<Encoder> out = MakeEncoder(to);
            std::u32string both;
            for (const char32_t v : sample)
                if (in->Holds(v) && out->Holds(v)) both += v;
            const std::string source = Encode(from, both);
            // Through UTF-8: glibc converts between GB2312 and BIG5, and
            // between GB2312 and GBK, by modules of their own that change
            // the script too.
            std::string utf8, expected;
            Iconv decode("UTF-8", GlibcName(glibcFrom)), encode(GlibcName(to), "UTF-8");
            ASSERT_TRUE(decode.Open() && encode.Open());
            ASSERT_TRUE(decode.Convert(source, utf8) && encode.Convert(utf8, expected))
                << SetName(from) << " " << SetName(to);
            for (const std::size_t piece : {source.size() + 1, std::size_t{1}, std::size_t{2},
                                            std::size_t{3}, std::size_t{7}}) {
                PivotConverter pivot(from, to, nullptr);
                EXPECT_TRUE(Convert(pivot, source, piece) == expected)
                    << SetName(from) << " to " << SetName(to) << " in pieces of " << piece;
                EXPECT_EQ(pivot.Lost(), 0u);
                EXPECT_EQ(pivot.Bad(), 0u);
            }
        }
    }
}

struct Place {
    std::uint64_t line, column;
    char32_t value;
    bool operator==(const Place&) const = default;
};

struct Places final : PivotObserver {
    void OnLost(SourcePlace p, char32_t v) override { lost.push_back({p.line, p.column, v}); }
    void OnBad(SourcePlace p, std::uint32_t code, unsigned) override {
        bad.push_back({p.line, p.column, code});
    }
    std::vector<Place> lost, bad;
};

// Losses and bad codes where they stand, counted in characters, in pieces.
TEST(Pivot, LossesAndBadCodesAtTheirPlaces) {
    const std::string source = Encode(SetId::Utf8, U"ab\n€裏𠮷x\n") + "\xFF" + "z\xE9\x80";
    for (const std::size_t piece : {std::size_t{100}, std::size_t{1}}) {
        PivotConverter pivot(SetId::Utf8, SetId::Big5, nullptr);
        Places places;
        pivot.SetObserver(&places);
        const std::string out = Convert(pivot, source, piece);
        EXPECT_EQ(places.lost,
                  (std::vector<Place>{
                      {2, 1, U'€'}, {2, 2, U'裏'}, {2, 3, U'𠮷'}, {3, 1, 0xFFFD}, {3, 3, 0xFFFD}}));
        EXPECT_EQ(places.bad, (std::vector<Place>{{3, 1, 0xFF}, {3, 3, 0xE980}}));
        EXPECT_EQ(pivot.Lost(), 5u);
        EXPECT_EQ(pivot.Bad(), 2u);
        EXPECT_EQ(pivot.KeptBy(SetId::Cp950), 2u);
        EXPECT_EQ(pivot.KeptBy(SetId::Big5Hkscs), 1u);  // 裏, but neither the euro nor 𠮷
        EXPECT_EQ(pivot.KeptBy(SetId::Gb18030), 3u);
        EXPECT_TRUE(out == "ab\n\xA1\x40\xA1\x40\xA1\x40x\n\xA1\x40z\xA1\x40") << piece;
    }
    // Without an observer, only the first bad code's place is kept.
    for (const std::size_t piece : {std::size_t{100}, std::size_t{1}, std::size_t{4}}) {
        PivotConverter pivot(SetId::Utf8, SetId::Big5, nullptr);
        Convert(pivot, source, piece);
        EXPECT_EQ(pivot.FirstBadPlace().line, 3u) << piece;
        EXPECT_EQ(pivot.FirstBadPlace().column, 1u) << piece;
        EXPECT_EQ(pivot.FirstBadCode(), 0xFFu);
        PivotConverter late(SetId::Utf8, SetId::Big5, nullptr);
        Convert(late,
                "xy\nab\n\xE4\xB8"
                "cd\nz\xFF",
                piece);
        EXPECT_EQ(late.FirstBadPlace().line, 3u) << piece;
        EXPECT_EQ(late.FirstBadPlace().column, 1u) << piece;
        EXPECT_EQ(late.FirstBadCode(), 0xE4B8u) << piece;
        EXPECT_EQ(late.Bad(), 2u);
    }
}

// The characters of -s and -t: OpenCC's forms that the output set holds,
// and between the legacy sets the window's tables first.
TEST(Pivot, ScriptStage) {
    const struct {
        SetId from, to;
        ConversionDirection direction;
        const char32_t* in;
        const char32_t* out;
        bool table = false;  // the window's table first
    } cases[] = {
        {SetId::Gbk, SetId::Big5, ToTraditional, U"朱镕基说：“啰嗦”是个问题。",
         U"朱鎔基說：“囉嗦”是個問題。"},
        {SetId::Cp950, SetId::Gbk, ToSimplified, U"裏面的碁盤和銹鐵，價格€100。╔═╗",
         U"里面的碁盘和锈铁，价格€100。╔═╗"},
        {SetId::Utf8, SetId::Utf8, ToSimplified, U"頭髮、計算機、後來", U"头发、计算机、后来"},
        {SetId::Utf8, SetId::Utf8, ToTraditional, U"这是𠮷野家的汉字😀", U"這是𠮷野家的漢字😀"},
        {SetId::Big5Hkscs, SetId::Utf8, ToSimplified, U"佢哋喺度食緊嘢", U"佢哋喺度食紧嘢"},
        // The window's tables keep 後, which GB2312 has, and write 台 as
        // itself; OpenCC alone writes 后 and 臺.
        {SetId::Big5, SetId::Gbk, ToSimplified, U"後來", U"後来", true},
        {SetId::Big5, SetId::Gbk, ToSimplified, U"後來", U"后来"},
        {SetId::Gbk, SetId::Big5, ToTraditional, U"台风", U"台風", true},
        // But a symbol the table writes as another stays itself where the
        // output set holds it.
        {SetId::Cp950, SetId::Gbk, ToSimplified, U"═", U"═", true},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Encoder> output = MakeEncoder(c.to);
        const test::Bytes& table =
            c.direction == ToSimplified ? test::Big5ToGbTable() : test::GbToBig5Table();
        CharacterStage stage(c.direction, *output, c.table ? table.data() : nullptr);
        PivotConverter pivot(c.from, c.to, &stage);
        const std::string out = Convert(pivot, Encode(c.from, c.in), 5);
        const std::u32string got = Decode(c.to, out);
        EXPECT_TRUE(got == c.out) << SetName(c.from) << " " << SetName(c.to) << ": "
                                  << Encode(SetId::Utf8, got);
    }
}

// Words of another length: written whole where the output set holds them,
// else character by character; losses at their places in the source.
TEST(Pivot, WordsOfAnotherLength) {
    const std::vector<char32_t> words = {
        2 | 3 << 16, U'内', U'存', U'記', U'憶', U'體',  //
        2 | 1 << 16, U'硬', U'盘', U'𠮷',                // BIG5 lacks it
    };
    const std::string source = Encode(SetId::Utf8, U"内存€内存\n硬盘€");
    for (const std::size_t piece : {std::size_t{100}, std::size_t{1}, std::size_t{4}}) {
        WordsOverCharacters stage(words, ToTraditional, SetId::Big5);
        PivotConverter pivot(SetId::Utf8, SetId::Big5, &stage);
        Places places;
        pivot.SetObserver(&places);
        const std::string out = Convert(pivot, source, piece);
        EXPECT_TRUE(Decode(SetId::Big5, out) == U"記憶體\u3000記憶體\n硬盤\u3000") << piece;
        EXPECT_EQ(places.lost, (std::vector<Place>{{1, 3, U'€'}, {2, 3, U'€'}})) << piece;
        // Through Unicode, every word stands.
        WordsOverCharacters wide(words, ToTraditional, SetId::Utf8);
        PivotConverter utf8(SetId::Utf8, SetId::Utf8, &wide);
        EXPECT_TRUE(Decode(SetId::Utf8, Convert(utf8, source, piece)) == U"記憶體€記憶體\n𠮷€")
            << piece;
    }
}

// Every code of a legacy set, one line to a lead byte.
std::string EveryCode(SetId set) {
    const std::unique_ptr<Decoder> decoder = MakeDecoder(set);
    std::string all;
    std::u32string values;
    std::vector<BadCode> bad;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const unsigned char code[2] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(trail)};
            values.clear();
            bad.clear();
            if (decoder->Decode(code, true, values, bad) == 2 && bad.empty() && values.size() <= 2)
                all.append(reinterpret_cast<const char*>(code), 2);
        }
        all += '\n';
    }
    return all;
}

// GBK holds a simplified form of every BIG5 character: what -s loses to
// GB2312, --to gbk keeps (the command line says so).
TEST(Pivot, GbkKeepsEveryBig5Character) {
    const std::string all = EveryCode(SetId::Big5);
    EXPECT_EQ(all.size(), 2u * 13712 + 128);  // and a line feed to a lead byte
    const std::unique_ptr<Encoder> gbk = MakeEncoder(SetId::Gbk);
    CharacterStage stage(ToSimplified, *gbk, test::Big5ToGbTable().data());
    PivotConverter pivot(SetId::Big5, SetId::Gbk, &stage);
    Convert(pivot, all, 4096);
    EXPECT_EQ(pivot.Lost(), 0u);
    EXPECT_EQ(pivot.Bad(), 0u);
}

// What the command line shows of a conversion: bytes, counts, the first
// bad code where it stands, and what a wider set would keep.
std::string Counts(const PivotConverter& pivot) {
    std::ostringstream out;
    out << "|lost " << pivot.Lost() << " bad " << pivot.Bad();
    if (pivot.Bad() > 0)
        out << " at " << pivot.FirstBadPlace().line << ":" << pivot.FirstBadPlace().column << " "
            << pivot.FirstBadCode() << "/" << pivot.FirstBadLength();
    for (const SetId set : kAllSets) out << " " << pivot.KeptBy(set);
    return out.str();
}

std::string Outcome(PivotConverter& pivot, const std::string& bytes, std::size_t piece) {
    const std::string out = Convert(pivot, bytes, piece);
    return out + Counts(pivot);
}

// Where one legacy set holds the other, checked codes are copied: the same
// bytes, counts and places as through Unicode, on real text, on every code
// of the source (some of which do not copy), on malformed input, in pieces,
// and a short input cut at every place.
TEST(Pivot, CopiedPairsAsThroughUnicode) {
    const std::u32string sample = Sample();
    const struct {
        SetId from, to;
    } held[] = {{SetId::Gb2312, SetId::Gbk},     {SetId::Gb2312, SetId::Gb18030},
                {SetId::Gbk, SetId::Gb18030},    {SetId::Big5, SetId::Cp950},
                {SetId::Big5, SetId::Big5Hkscs}, {SetId::Cp950, SetId::Big5Hkscs},
                {SetId::Gbk, SetId::Gbk},        {SetId::Big5, SetId::Big5}};
    for (const auto& pair : held)
        EXPECT_TRUE(PivotConverter(pair.from, pair.to, nullptr).Copies())
            << SetName(pair.from) << " to " << SetName(pair.to);
    EXPECT_FALSE(PivotConverter(SetId::Big5, SetId::Gb2312, nullptr).Copies());
    EXPECT_FALSE(PivotConverter(SetId::Utf8, SetId::Gbk, nullptr).Copies());

    // Copied and through Unicode alike: whole, in pieces, and cut in two
    // at every place of a short input.
    const auto agree = [](SetId from, SetId to, std::initializer_list<const std::string*> inputs,
                          const std::string& shortText) {
        const std::string name = std::string(SetName(from)) + " to " + SetName(to);
        for (const std::string* input : inputs) {
            for (const std::size_t piece : {input->size() + 1, std::size_t{1}, std::size_t{3},
                                            std::size_t{1000}, std::size_t{4096}}) {
                PivotConverter copied(from, to, nullptr), through(from, to, nullptr, false);
                EXPECT_TRUE(Outcome(copied, *input, piece) == Outcome(through, *input, piece))
                    << name << " in pieces of " << piece;
            }
        }
        PivotConverter whole(from, to, nullptr, false);
        const std::string expected = Outcome(whole, shortText, shortText.size());
        for (std::size_t cut = 0; cut <= shortText.size(); ++cut) {
            const auto* data = reinterpret_cast<const unsigned char*>(shortText.data());
            PivotConverter copied(from, to, nullptr);
            std::string got;
            auto take = [&](std::span<const unsigned char> part) {
                got.append(reinterpret_cast<const char*>(part.data()), part.size());
            };
            take(copied.Convert({data, cut}));
            take(copied.Convert({data + cut, shortText.size() - cut}));
            take(copied.Finish());
            got += Counts(copied);
            EXPECT_EQ(got, expected) << name << " cut at " << cut;
        }
    };

    std::size_t copying = 0;
    for (const SetId from : kAllSets) {
        if (IsUnicode(from)) continue;
        const std::unique_ptr<Encoder> in = MakeEncoder(from);
        std::u32string inSet;
        for (const char32_t v : sample)
            if (in->Holds(v)) inSet += v;
        const std::string text = Encode(from, inSet);
        const std::string every = EveryCode(from);
        // A lone lead byte, a bad pair, a bad byte, a lead byte at the end.
        const std::string malformed = text.substr(0, 301) + "\x81\n" + text.substr(301, 99) +
                                      "\xFE\x30x\xFF" + text.substr(400) + "\xA4";
        // Copied pieces of many lines, then a bad code whose place they give.
        const std::string late = text + text + "\xFF";
        const std::string shortText = Encode(from, inSet.substr(0, 12)) + "\n\xFFz\xA4";
        for (const SetId to : kAllSets) {
            if (!PivotConverter(from, to, nullptr).Copies()) continue;
            ++copying;
            agree(from, to, {&text, &every, &malformed, &late}, shortText);
        }
    }
    EXPECT_GE(copying, std::size(held));

    // UTF-8 to itself: every sequence the strict decoder refuses, at the
    // start, inside and at the end of a piece, around real text with a
    // byte-order mark and values beyond the BMP.
    ASSERT_TRUE(PivotConverter(SetId::Utf8, SetId::Utf8, nullptr).Copies());
    const std::string text = Encode(SetId::Utf8, U"\uFEFF" + sample);
    const std::string bad[] = {"\xC0\x80",
                               "\xC1\xBF",
                               "\xE0\x80\x80",
                               "\xE0\x9F\xBF",
                               "\xED\xA0\x80",
                               "\xED\xBF\xBF",
                               "\xF0\x80\x80\x80",
                               "\xF4\x90\x80\x80",
                               "\xF5\x80\x80\x80",
                               "\x80",
                               "\xBF\xBF",
                               "\xE4\xB8x",
                               "\xF0\x9F\x98",
                               "\xFE",
                               "\xFF",
                               "\xE4"};
    std::string malformed, late = text + text;
    for (const std::string& b : bad) malformed += text.substr(0, 97) + b + "\n";
    late += bad[4];
    const std::string shortText = Encode(SetId::Utf8, U"\uFEFF頭髮😀\n") + "\xED\xA0\x80z\xE4\xB8";
    agree(SetId::Utf8, SetId::Utf8, {&text, &malformed, &late}, shortText);
}

// A converter restarted for the next file converts it as a new one would,
// whatever the last file left in it: a code begun, a byte order, bad codes
// and losses, a place far down.
TEST(Pivot, RestartedAsNew) {
    const std::u32string sample = Sample();
    const struct {
        SetId from, to;
        const char* last;        // what the last file ended in
        const char* first = "";  // and began with
    } cases[] = {
        {SetId::Utf8, SetId::Big5, "\xE4\xB8"},        // a code begun
        {SetId::Utf16, SetId::Utf8, "x", "\xFE\xFF"},  // big-endian, an odd byte
        {SetId::Gbk, SetId::Gbk, "\x81"},              // copied, a lead byte waiting
        {SetId::Big5, SetId::Gb18030, "\xFF\xA4"},     // a bad code, a lead byte
        {SetId::Gb18030, SetId::Utf16, "\x81\x30"},    // half a four-byte code
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Encoder> in = MakeEncoder(c.from);
        std::u32string inSet;
        for (const char32_t v : sample)
            if (in->Holds(v)) inSet += v;
        const std::string text = Encode(c.from, inSet);
        // Without a byte-order mark of its own.
        const std::string next = text.substr(text.size() / 2 & ~std::size_t{1}) + "\xFF\n";
        PivotConverter fresh(c.from, c.to, nullptr);
        const std::string expected = Outcome(fresh, next, 4096);
        PivotConverter reused(c.from, c.to, nullptr);
        Places places;
        reused.SetObserver(&places);
        const std::string last = c.first + text + c.last;
        const auto* data = reinterpret_cast<const unsigned char*>(last.data());
        reused.Convert({data, last.size()});  // no Finish: the file failed
        reused.Restart();
        EXPECT_TRUE(reused.Converts(c.from, c.to, nullptr));
        const std::size_t seen = places.lost.size() + places.bad.size();
        EXPECT_EQ(Outcome(reused, next, 4096), expected) << SetName(c.from) << " " << SetName(c.to);
        // And no longer tells the last file's observer.
        EXPECT_EQ(places.lost.size() + places.bad.size(), seen);
    }
}

}  // namespace
}  // namespace ziqiao
