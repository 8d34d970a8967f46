#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "cli/WordTables.h"
#include "convert/WordStage.h"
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

}  // namespace
}  // namespace ziqiao::cli::test
