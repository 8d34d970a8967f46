#include <gtest/gtest.h>

#include <cstring>

#include "tests/cli/CliTestSupport.h"
#include "tests/cli/Encoded.h"
#include "tests/support/WindowReference.h"
#include "text/StreamConverter.h"
#include "text/WordTables.h"

namespace ziqiao::cli::test {
namespace {

// Codes that hold the filler whatever the tables and words say: an empty
// BIG5 position and a GB2312 row without entries.
const ByteString kLostBig5 = "\xC9\x4E";
const ByteString kLostGb = "\xA1\xA7";  // ¨, which BIG5 lacks

// Each word as a reader of either script writes it.
const struct {
    const char* simplified;
    const char* traditional;
} kWords[] = {
    {"头发", "頭髮"}, {"发展", "發展"}, {"计算机", "計算機"}, {"后来", "後來"}, {"皇后", "皇后"},
    {"干燥", "乾燥"}, {"干部", "幹部"}, {"台湾", "臺灣"},     {"台风", "颱風"}, {"理发", "理髮"},
};

ByteString Gb(const ByteString& text) { return Encoded(text, "GB2312"); }
ByteString Big5(const ByteString& text) { return Encoded(text, "BIG5"); }

TEST(Words, EachWordBothWays) {
    for (const auto& w : kWords) {
        const CliResult t = RunWith({"-t", "--words", "--raw"}, Gb(w.simplified));
        EXPECT_EQ(t.status, kSuccess) << w.simplified;
        EXPECT_EQ(t.out, Big5(w.traditional)) << w.simplified;
        EXPECT_EQ(t.err, "") << w.simplified;
        const CliResult s = RunWith({"-s", "--words", "--raw"}, Big5(w.traditional));
        EXPECT_EQ(s.out, Gb(w.simplified)) << w.traditional;
        EXPECT_EQ(s.err, "") << w.traditional;
    }
    // Characters that both sets hold, and which the tables keep as they are.
    EXPECT_EQ(RunWith({"-s", "--words", "--raw"}, Big5("台灣")).out, Gb("台湾"));
    EXPECT_EQ(RunWith({"-t", "--chars"}, Gb("后来")).out, Big5("后來"));
    EXPECT_EQ(RunWith({"-s", "--chars"}, Big5("後來")).out, Gb("後来"));
}

// Words are the default; the window's form is the tables' alone.
TEST(Words, TheDefaultIsWordsAndTheWindowFormIsCharacters) {
    const ByteString gb = Gb("头发、计算机、后来\n");
    const ByteString words = Big5("頭髮、計算機、後來\n");
    const ByteString chars = Big5("頭發、計算机、后來\n");
    const struct {
        std::vector<ByteString> args;
        ByteString out;
    } cases[] = {
        {{"-t"}, words},
        {{"-t", "--words"}, words},
        {{"-t", "--wo", "--words"}, words},
        {{"-t", "--chars"}, chars},
        {{"-t", "--window-format"}, Big5("頭發、計算机、后來\r\n\r\n")},
        {{"-t", "--chars", "--window-format"}, Big5("頭發、計算机、后來\r\n\r\n")},
    };
    for (const auto& c : cases) {
        const CliResult r = RunWith(c.args, gb);
        EXPECT_EQ(r.status, kSuccess) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(RunWith({"-s"}, Big5("頭髮、計算機、後來")).out, Gb("头发、计算机、后来"));
    const CliResult both = RunWith({"-t", "--words", "--window-format"}, gb);
    EXPECT_EQ(both.status, kUsage);
    EXPECT_EQ(both.out, "");
}

// The forms each region writes, as OpenCC's s2tw, s2hk, s2t and tw2s, hk2s,
// t2s write them where BIG5 and GB2312 hold them; by default the output
// set's region.
TEST(Words, EachRegionWritesItsOwnForms) {
    const struct {
        const char* direction;
        const char* region;
        const char* in;
        const char* out;
    } cases[] = {
        {"-t", nullptr, "才秘核吃，台湾，为什么，里面", "才秘核吃，臺灣，為什麼，裡面"},
        {"-t", "tw", "才秘核吃，台湾，为什么，里面", "才秘核吃，臺灣，為什麼，裡面"},
        // OpenCC's standard 爲 and 裏 are not BIG5: Taiwan's forms stand in.
        {"-t", "standard", "才秘核吃，台湾，为什么，里面", "才祕核喫，臺灣，為什麼，裡面"},
        {"-t", "cn", "秘吃", "祕喫"},
        {"-t", "hk", "才秘核吃，台湾", "才秘核吃，台灣"},
        {"-s", nullptr, "為什麼裡面", "为什么里面"},
        {"-s", "tw", "為什麼裡面", "为什么里面"},
        {"-s", "hk", "為什麼", "为什么"},
        // Taiwan writes 么 for what the standard forms write 幺.
        {"-s", "tw", "么", "幺"},
        {"-s", nullptr, "么", "么"},
        {"-s", "hk", "七星巖", "七星岩"},
        // Taiwan's vocabulary, where the word keeps its length.
        {"-t --phrases", nullptr, "软件，网络，内存", "軟體，網路，內存"},
        {"-s --phrases", nullptr, "軟體，網路，記憶體", "软件，网络，记忆体"},
        {"-s --phrases", "tw", "軟體", "软件"},
    };
    for (const auto& c : cases) {
        const ByteString direction = ByteString(c.direction).substr(0, 2);
        std::vector<ByteString> args = {direction};
        if (ByteString(c.direction).ends_with("--phrases")) args.push_back("--phrases");
        if (c.region != nullptr) args.push_back(ByteString("--region=") + c.region);
        const bool toBig5 = direction == "-t";
        const CliResult r = RunWith(args, toBig5 ? Gb(c.in) : Big5(c.in));
        EXPECT_EQ(r.status, kSuccess) << c.in << " " << (c.region ? c.region : "");
        EXPECT_EQ(r.out, toBig5 ? Big5(c.out) : Gb(c.out))
            << c.in << " " << (c.region ? c.region : "");
    }
}

// What GB2312 lacks and OpenCC keeps, as a mainland reader writes it, in
// every region; the window's tables still lose them.
TEST(Words, TheLastLossesAreWrittenAsAReaderWrites) {
    const struct {
        const char* big5;
        const char* gb;
    } cases[] = {
        {"祇有", "只有"}, {"英吋", "英寸"}, {"12吋", "12寸"}, {"暱稱", "昵称"},
        {"玆", "兹"},     {"囉嗦", "罗嗦"}, {"峇里", "巴厘"}, {"谿", "溪"},
        {"貍", "狸"},     {"劄", "札"},     {"扞", "捍"},
    };
    for (const auto& c : cases) {
        for (const char* region : {"cn", "tw", "hk"}) {
            const CliResult r = RunWith({"-s", ByteString("--region=") + region}, Big5(c.big5));
            EXPECT_EQ(r.out, Gb(c.gb)) << c.big5 << " " << region;
            EXPECT_EQ(r.err, "") << c.big5 << " " << region;
        }
        EXPECT_NE(RunWith({"-s", "--chars", "-q"}, Big5(c.big5)).out, Gb(c.gb)) << c.big5;
    }
}

// A user's words in OpenCC's text form go over the built-in ones; what the
// sets cannot hold is named once and left out; a malformed line stops the run.
TEST(Words, UserWordsGoOverTheBuiltInOnes) {
    TempDir dir;
    WriteFile(dir / "mine.txt",
              "# my words\r\n"
              "软件\t軟體\n"
              "\n"
              "打印机\t印表機 打印機\n"
              "内存\t記憶體\n"
              "𠮷野\t吉野\n"
              "头发\t頭髮絲\n");
    WriteFile(dir / "later.txt", "软件\t软體\n你好\t妳好");
    const ByteString mine = dir / "mine.txt", later = dir / "later.txt";
    const CliResult r = RunWith({"-t", "--dict", mine}, Gb("软件，打印机，内存，你好"));
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.out, Big5("軟體，印表機，內存，你好"));
    const ByteString length =
        ": a replacement of another length: left out (words convert in place)";
    EXPECT_EQ(r.err, "ziqiao-cli: " + mine + ":5" + length + "\nziqiao-cli: " + mine +
                         ":6: 𠮷野 is no text of GB2312: left out\nziqiao-cli: " + mine + ":7" +
                         length + "\n");
    // The last file over the first; BIG5 has no 软.
    const CliResult both =
        RunWith({"-t", "-q", "--dict", mine, "--dict=" + later}, Gb("软件，你好"));
    EXPECT_EQ(both.out, Big5("軟體，妳好"));
    EXPECT_EQ(both.err, "");
    // To simplified, traditional words.
    WriteFile(dir / "s.txt", "軟體\t软件\n");
    EXPECT_EQ(RunWith({"-s", "--dict", dir / "s.txt"}, Big5("軟體")).out, Gb("软件"));

    const struct {
        const char* text;
        const char* error;
    } malformed[] = {
        {"软件 軟體\n", ":1: not a word, a tab and its replacement"},
        {"# fine\n软件\t\n", ":2: not a word, a tab and its replacement"},
        {"\t軟體\n", ":1: not a word, a tab and its replacement"},
        {"\xC8\xED\t\xDC\x9B\n", ":1: not UTF-8"},
    };
    for (const auto& m : malformed) {
        WriteFile(dir / "bad.txt", m.text);
        const CliResult bad = RunWith({"-t", "--dict", dir / "bad.txt"}, Gb("软件"));
        EXPECT_EQ(bad.status, kUsage) << m.text;
        EXPECT_EQ(bad.out, "") << m.text;
        EXPECT_EQ(bad.err, "ziqiao-cli: " + dir / "bad.txt" + m.error + "\n") << m.text;
    }
    EXPECT_EQ(RunWith({"-t", "--dict", dir / "none.txt"}, Gb("软件")).status, kFileFailed);
    EXPECT_EQ(RunWith({"-t", "--chars", "--dict", mine}).status, kUsage);
}

TEST(Words, MergedListsTakeTheOverlaysWords) {
    const std::vector<std::uint16_t> base = {1, 0xB0A1, 0xA440,  //
                                             2, 0xB0A1, 0xB0A2, 0xA441, 0xA442, 1, 0xB0A3, 0xA443};
    const std::vector<std::uint16_t> overlay = {2, 0xB0A1, 0xB0A2, 0xA444, 0xA445,  //
                                                1, 0xB0A2, 0xA446, 0};
    EXPECT_EQ(MergeWords(base, overlay),
              (std::vector<std::uint16_t>{1, 0xB0A1, 0xA440, 2, 0xB0A1, 0xB0A2, 0xA444, 0xA445, 1,
                                          0xB0A2, 0xA446, 1, 0xB0A3, 0xA443}));
    EXPECT_EQ(MergeWords(base, std::vector<std::uint16_t>{0}), base);
    EXPECT_EQ(MergeWords({}, base), base);
}

TEST(Words, LossesAreCountedReportedAndStrict) {
    TempDir dir;
    const ByteString source = Big5("頭髮") + kLostBig5 + "\n" + kLostBig5 + Big5("發展");
    WriteFile(dir / "a.txt", source);
    const CliResult r = RunWith({"-s", "--report", dir / "a.txt"});
    EXPECT_EQ(r.status, kSuccess);
    const ByteString p = dir / "a.txt";
    // The lost code as the terminal shows it: unset here, the locale is C on
    // POSIX; Windows writes UTF-8.
#ifdef _WIN32
    const ByteString lost = "冇 0xC94E";
#else
    const ByteString lost = "0xC94E";
#endif
    EXPECT_EQ(r.err, p + ":1:5: " + lost + " -> filler\n" + p + ":2:1: " + lost + " -> filler\n" +
                         p + ": 2 characters lost to the filler\n");
    EXPECT_EQ(r.out, Gb("头发") + "\xA1\xA1\n\xA1\xA1" + Gb("发展"));

    const CliResult strict = RunWith({"-s", "--words", "--strict", "--in-place", p});
    EXPECT_EQ(strict.status, kCharactersLost);
    EXPECT_EQ(ReadFile(p), source);

    WriteFile(dir / "b.txt", Gb("计算机") + kLostGb);
    const CliResult t = RunWith({"-t", "--words", "--in-place", dir / "b.txt"});
    EXPECT_EQ(t.status, kSuccess);
    EXPECT_EQ(t.err, "ziqiao-cli: " + dir / "b.txt" + ": 1 character lost to the filler\n");
    EXPECT_EQ(ReadFile(dir / "b.txt"), Big5("計算機") + "\xA1\x40");
}

TEST(Words, SuspiciousInputIsStillRefused) {
    const CliResult utf8 = RunWith({"-s", "--words"}, "头发 and 發展, in UTF-8");
    EXPECT_EQ(utf8.status, kSuspicious);
    EXPECT_EQ(utf8.out, "");
    const CliResult forced = RunWith({"-t", "--words", "--raw", "--force", "-q"}, "\xEF\xBB\xBF");
    EXPECT_EQ(forced.status, kSuccess);
}

// Every word meets a split: cut at every offset, and in pieces of every size
// down to one byte, the output is that of the whole source.
TEST(Words, StreamingAtEverySplitGivesTheWholeResult) {
    const WindowApp window;
    for (const ConversionDirection d : {ToSimplified, ToTraditional}) {
        ByteString source = "x\xA4\t";
        for (const auto& w : kWords)
            source += d == ToSimplified ? Big5(w.traditional) : Gb(w.simplified);
        source += "\r\n" + source + (d == ToSimplified ? kLostBig5 : kLostGb) + "\xB0";
        const WordConverter words(WordsOf(d), window.Table(d),
                                  d == ToSimplified ? WordConverter::Direction::ToSimplified
                                                    : WordConverter::Direction::ToTraditional);
        const auto convert = [&](LineForm form, std::size_t piece, std::size_t cut) {
            StreamConverter converter(window.Table(d), d, form, piece);
            converter.SetWords(&words);
            ByteString out;
            const auto append = [&](std::span<const unsigned char> bytes) {
                out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            };
            for (std::size_t from = 0; from < source.size();) {
                const auto space = converter.Space();
                const std::size_t end = from < cut ? cut : source.size();
                const std::size_t n = std::min(space.size(), end - from);
                std::memcpy(space.data(), source.data() + from, n);
                from += n;
                append(converter.Convert(n));
            }
            append(converter.Finish());
            EXPECT_EQ(converter.Lost(), 1u);
            return out;
        };
        for (const LineForm form : {LineForm::Raw, LineForm::Window}) {
            const ByteString whole = convert(form, source.size() + 1, 0);
            for (std::size_t cut = 0; cut <= source.size(); ++cut)
                ASSERT_EQ(convert(form, source.size() + 1, cut), whole) << "cut at " << cut;
            for (std::size_t piece = 1; piece <= source.size(); ++piece)
                ASSERT_EQ(convert(form, piece, 0), whole) << "pieces of " << piece;
        }
        // And the whole is the word scan over all of it.
        ByteString raw = source;
        words.Scan(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), true);
        EXPECT_EQ(convert(LineForm::Raw, source.size() + 1, 0), raw);
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
