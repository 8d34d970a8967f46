#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "convert/WordStage.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/Encoded.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/Process.h"
#include "text/WordTables.h"

namespace ziqiao::cli::test {
namespace {

ByteString FromSet(const ByteString& text, const char* set) { return Recoded(text, set, "UTF-8"); }

// Valid UTF-8 only, as iconv and OpenCC write it.
std::u32string Scalars(const ByteString& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : static_cast<char32_t>(b & (0x7Fu >> n));
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Two texts compared line by line: the characters that differ in lines of
// the same length (where `counts` says so), and the hanzi of lines OpenCC
// made longer or shorter (a phrase of another length), which are not compared.
struct Compared {
    std::size_t differ = 0, otherLength = 0;
};

template <typename Counts>
Compared Compare(const std::u32string& ours, const std::u32string& theirs, Counts counts) {
    Compared c;
    for (std::size_t a = 0, b = 0; a < ours.size() && b < theirs.size();) {
        const std::size_t ae = std::min(ours.find(U'\n', a), ours.size());
        const std::size_t be = std::min(theirs.find(U'\n', b), theirs.size());
        if (ae - a != be - b) {
            for (std::size_t k = a; k < ae; ++k) c.otherLength += ours[k] >= 0x3400;
        } else {
            for (std::size_t k = 0; k < ae - a; ++k)
                c.differ += ours[a + k] != theirs[b + k] && counts(theirs[b + k]);
        }
        a = ae + 1;
        b = be + 1;
    }
    return c;
}

ByteString Utf8Of(const std::u32string& text) {
    ByteString out;
    for (const char32_t ch : text) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += {static_cast<char>(0xC0 | ch >> 6), static_cast<char>(0x80 | (ch & 0x3F))};
        } else if (ch < 0x10000) {
            out += {static_cast<char>(0xE0 | ch >> 12), static_cast<char>(0x80 | (ch >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (ch & 0x3F))};
        } else {
            out +=
                {static_cast<char>(0xF0 | ch >> 18), static_cast<char>(0x80 | (ch >> 12 & 0x3F)),
                 static_cast<char>(0x80 | (ch >> 6 & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))};
        }
    }
    return out;
}

std::size_t Hanzi(const std::u32string& text) {
    std::size_t n = 0;
    for (const char32_t ch : text) n += ch >= 0x3400;
    return n;
}

// Real text converted by the stage and by OpenCC's own program with the
// configuration the lists come from: they may differ only where OpenCC's
// segmentation takes another word than the longest (none on this text).
TEST(WordStageText, AgreesWithOpenCCOnRealText) {
    struct Case {
        const char* file;
        const char* set;
        const char* config;
        ConversionDirection direction;
    };
    const Case cases[] = {
        {"/real-gb2312.txt", "GB2312", "s2t.json", ToTraditional},
        {"/real-big5.txt", "BIG5", "t2s.json", ToSimplified},
    };
    for (const Case& c : cases) {
        ByteString text = ReadFile(ByteString(ZIQIAO_REAL_CORPUS_DIR) + c.file);
        text.resize(text.rfind('\n', 400'000) + 1);
        const ByteString utf8 = FromSet(text, c.set);
        TempDir dir;
        WriteFile(dir / "in.txt", utf8);
        const ProcessRun run = RunProcess("opencc", {"opencc", "--config", c.config, "-i",
                                                     dir / "in.txt", "-o", dir / "out.txt"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::u32string theirs = Scalars(ReadFile(dir / "out.txt"));

        WordStage stage(ScalarWordsOf(c.direction));
        const std::u32string in = Scalars(utf8);
        std::u32string ours;
        std::vector<std::uint32_t> from;
        ASSERT_EQ(stage.Convert(in, true, ours, from), in.size());
        ASSERT_EQ(from.size(), ours.size());
        const std::size_t hanzi = Hanzi(ours);
        const Compared compared = Compare(ours, theirs, [](char32_t) { return true; });
        EXPECT_GT(hanzi, 50'000u) << c.file;
        EXPECT_EQ(compared.otherLength, 0u) << c.file;
        const std::size_t differ = compared.differ;
        EXPECT_LE(differ * 10'000, hanzi) << c.file << ": " << differ << " of " << hanzi;
        std::printf("%s, %s: %zu of %zu hanzi differ from OpenCC\n", c.file + 1, c.config, differ,
                    hanzi);
    }
}

// Each region of the command line's words against OpenCC's program with the
// region's configuration, on real text, between BIG5 and GB2312 and through
// Unicode into other sets: they differ only where the output set lacks
// OpenCC's character, and in a few places in ten thousand besides.
TEST(WordStageText, EachRegionAgreesWithOpenCCOnRealText) {
    struct Case {
        const char* direction;
        const char* region;
        const char* config;
        bool phrases = false;
    };
    const Case cases[] = {
        {"-t", "tw", "s2tw.json"},        {"-t", "hk", "s2hk.json"},
        {"-t", "standard", "s2t.json"},   {"-s", "tw", "tw2s.json"},
        {"-s", "hk", "hk2s.json"},        {"-s", "standard", "t2s.json"},
        {"-t", "tw", "s2twp.json", true}, {"-s", "tw", "tw2sp.json", true},
    };
    // The sets read and written, as iconv names them; none for the window's pair.
    struct Route {
        const char* from;
        const char* to;
    };
    const Route toTraditional[] = {{nullptr, "BIG5"}, {"UTF-8", "UTF-8"}, {"GBK", "BIG5-HKSCS"}};
    const Route toSimplified[] = {{nullptr, "GB2312"}, {"UTF-8", "UTF-8"}, {"CP950", "GB18030"}};
    for (const Case& c : cases) {
        const bool toBig5 = ByteString(c.direction) == "-t";
        const char* source = toBig5 ? "GB2312" : "BIG5";
        ByteString text = ReadFile(ByteString(ZIQIAO_REAL_CORPUS_DIR) +
                                   (toBig5 ? "/real-gb2312.txt" : "/real-big5.txt"));
        text.resize(text.rfind('\n', 400'000) + 1);
        TempDir dir;
        WriteFile(dir / "in.txt", FromSet(text, source));
        const ProcessRun run = RunProcess("opencc", {"opencc", "--config", c.config, "-i",
                                                     dir / "in.txt", "-o", dir / "out.txt"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::u32string theirs = Scalars(ReadFile(dir / "out.txt"));
        for (const Route& route : toBig5 ? toTraditional : toSimplified) {
            const char* output = route.to;
            std::vector<ByteString> args = {c.direction, ByteString("--region=") + c.region, "-q"};
            if (c.phrases) args.push_back("--phrases");
            if (route.from != nullptr) {
                args.insert(args.end(), {"--from", route.from, "--to", output});
                for (ByteString& arg : args)
                    std::transform(arg.begin(), arg.end(), arg.begin(), ::tolower);
            }
            const CliResult r =
                RunWith(args, route.from != nullptr ? Recoded(text, source, route.from) : text);
            ASSERT_EQ(r.status, kSuccess) << r.err;
            const std::u32string ours = Scalars(FromSet(r.out, output));

            std::map<char32_t, bool> writable;
            const auto inOutputSet = [&](char32_t ch) {
                const auto [at, fresh] = writable.try_emplace(ch, false);
                if (fresh) {
                    const std::u32string one(1, ch);
                    try {
                        at->second = ch >= 0x80 && !Encoded(Utf8Of(one), output).empty();
                    } catch (const std::runtime_error&) {
                    }
                }
                return at->second;
            };
            const std::size_t hanzi = Hanzi(ours);
            const Compared compared = Compare(ours, theirs, inOutputSet);
            const std::size_t differ = compared.differ;
            const bool unicode = route.from != nullptr;
            EXPECT_GT(hanzi, 50'000u) << c.config;
            // With Taiwan's vocabulary, OpenCC applies a phrase only within the
            // words its segmentation found (打印 stays in 將被打印出, which this
            // writes 將被列印出; 正则表达式 becomes 正則表示式, not 正規表示式):
            // up to 0.5 %. Without it, through Unicode, they agree.
            EXPECT_LE(differ * 10'000, (c.phrases ? 50
                                        : unicode ? 1
                                                  : 5) *
                                           hanzi)
                << c.config << " " << output << ": " << differ << " of " << hanzi;
            // Only Taiwan's vocabulary changes the length of words, the same
            // segmentation aside (2 %); between BIG5 and GB2312 words keep theirs.
            EXPECT_LE(compared.otherLength * (!c.phrases ? 1000
                                              : unicode  ? 50
                                                         : 2),
                      hanzi)
                << c.config << " " << output;
            std::printf(
                "%s --region=%s%s to %s against %s: %zu of %zu hanzi differ where %s holds "
                "OpenCC's; %zu in lines of another length\n",
                c.direction, c.region, c.phrases ? " --phrases" : "", output, c.config, differ,
                hanzi, output, compared.otherLength);
        }
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
