#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <string>

#include "cli/WordTables.h"
#include "convert/WordStage.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/Encoded.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/Process.h"

namespace ziqiao::cli::test {
namespace {

ByteString FromSet(const ByteString& text, const char* set) {
    const iconv_t cd = ::iconv_open("UTF-8", set);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv for the set");
    ByteString in = text, out(4 * text.size() + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not text of the set");
    out.resize(out.size() - outLeft);
    return out;
}

// Valid UTF-8 only, as iconv and OpenCC write it.
std::u32string Scalars(const ByteString& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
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
        // Compared line by line: a line of another length counts whole.
        std::size_t hanzi = 0, differ = 0;
        for (std::size_t a = 0, b = 0; a < ours.size() && b < theirs.size();) {
            const std::size_t ae = std::min(ours.find(U'\n', a), ours.size());
            const std::size_t be = std::min(theirs.find(U'\n', b), theirs.size());
            for (std::size_t k = a; k < ae; ++k) hanzi += ours[k] >= 0x3400;
            if (ae - a != be - b)
                differ += ae - a;
            else
                for (std::size_t k = 0; k < ae - a; ++k) differ += ours[a + k] != theirs[b + k];
            a = ae + 1;
            b = be + 1;
        }
        EXPECT_GT(hanzi, 50'000u) << c.file;
        EXPECT_LE(differ * 10'000, hanzi) << c.file << ": " << differ << " of " << hanzi;
        std::printf("%s, %s: %zu of %zu hanzi differ from OpenCC\n", c.file + 1, c.config, differ,
                    hanzi);
    }
}

// Where two texts of lines differ, counted by line: a line of another length
// counts whole; a character counts where `counts` says so.
template <typename Counts>
std::size_t Differences(const std::u32string& ours, const std::u32string& theirs, Counts counts) {
    std::size_t differ = 0;
    for (std::size_t a = 0, b = 0; a < ours.size() && b < theirs.size();) {
        const std::size_t ae = std::min(ours.find(U'\n', a), ours.size());
        const std::size_t be = std::min(theirs.find(U'\n', b), theirs.size());
        if (ae - a != be - b)
            differ += ae - a;
        else
            for (std::size_t k = 0; k < ae - a; ++k)
                differ += ours[a + k] != theirs[b + k] && counts(theirs[b + k]);
        a = ae + 1;
        b = be + 1;
    }
    return differ;
}

// Each region of the command line's words against OpenCC's program with the
// region's configuration, on real text: they differ only where the output
// set lacks OpenCC's character, and in a few places in ten thousand besides.
TEST(WordStageText, EachRegionAgreesWithOpenCCOnRealText) {
    struct Case {
        const char* direction;
        const char* region;
        const char* config;
    };
    const Case cases[] = {
        {"-t", "tw", "s2tw.json"}, {"-t", "hk", "s2hk.json"}, {"-t", "standard", "s2t.json"},
        {"-s", "tw", "tw2s.json"}, {"-s", "hk", "hk2s.json"}, {"-s", "standard", "t2s.json"},
    };
    for (const Case& c : cases) {
        const bool toBig5 = ByteString(c.direction) == "-t";
        const char* source = toBig5 ? "GB2312" : "BIG5";
        const char* output = toBig5 ? "BIG5" : "GB2312";
        ByteString text = ReadFile(ByteString(ZIQIAO_REAL_CORPUS_DIR) +
                                   (toBig5 ? "/real-gb2312.txt" : "/real-big5.txt"));
        text.resize(text.rfind('\n', 400'000) + 1);
        TempDir dir;
        WriteFile(dir / "in.txt", FromSet(text, source));
        const ProcessRun run = RunProcess("opencc", {"opencc", "--config", c.config, "-i",
                                                     dir / "in.txt", "-o", dir / "out.txt"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::u32string theirs = Scalars(ReadFile(dir / "out.txt"));
        const CliResult r = RunWith({c.direction, ByteString("--region=") + c.region, "-q"}, text);
        ASSERT_EQ(r.status, kSuccess) << r.err;
        const std::u32string ours = Scalars(FromSet(r.out, output));

        std::map<char32_t, bool> writable;
        const auto inOutputSet = [&](char32_t ch) {
            const auto [at, fresh] = writable.try_emplace(ch, false);
            if (fresh) {
                ByteString utf8;
                if (ch < 0x800) {
                    utf8 = {static_cast<char>(0xC0 | ch >> 6),
                            static_cast<char>(0x80 | (ch & 0x3F))};
                } else {
                    utf8 = {static_cast<char>(0xE0 | ch >> 12),
                            static_cast<char>(0x80 | (ch >> 6 & 0x3F)),
                            static_cast<char>(0x80 | (ch & 0x3F))};
                }
                try {
                    at->second = ch >= 0x80 && ch < 0x10000 && !Encoded(utf8, output).empty();
                } catch (const std::runtime_error&) {
                }
            }
            return at->second;
        };
        std::size_t hanzi = 0;
        for (const char32_t ch : ours) hanzi += ch >= 0x3400;
        const std::size_t differ = Differences(ours, theirs, inOutputSet);
        EXPECT_GT(hanzi, 50'000u) << c.config;
        EXPECT_LE(differ * 10'000, 5 * hanzi) << c.config << ": " << differ << " of " << hanzi;
        std::printf("%s --region=%s against %s: %zu of %zu hanzi differ where %s holds OpenCC's\n",
                    c.direction, c.region, c.config, differ, hanzi, output);
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
