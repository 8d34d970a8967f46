#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/CliTestSupport.h"
#include "tests/cli/Encoded.h"

namespace ziqiao::cli::test {
namespace {

ByteString Gb(const ByteString& text) { return Encoded(text, "GB2312"); }
ByteString Big5(const ByteString& text) { return Encoded(text, "BIG5"); }

// Through Unicode, into any set: each region's forms, by default the output
// set's reader's; Taiwan's vocabulary with its words of another length.
TEST(WordsThroughUnicode, RegionsAndPhrases) {
    const struct {
        std::vector<ByteString> args;
        const char* in;
        const char* out;
    } cases[] = {
        {{"-t", "--from", "utf-8"}, "才秘核吃，台湾，为什么，里面", "才祕核喫，臺灣，爲什麼，裏面"},
        {{"-t", "--from", "utf-8", "--region=tw"},
         "才秘核吃，为什么，里面",
         "才秘核吃，為什麼，裡面"},
        {{"-t", "--from", "utf-8", "--region=hk"}, "才秘核吃，台湾", "才秘核吃，台灣"},
        {{"-t", "--from", "gbk", "--to", "cp950"},
         "才秘核吃，为什么，里面",
         "才秘核吃，為什麼，裡面"},
        {{"-t", "--from", "gbk", "--to", "big5-hkscs"}, "才秘，台湾，为什么", "才秘，台灣，為什麼"},
        {{"-t", "--from", "gb2312", "--to", "gb18030"}, "秘吃", "祕喫"},
        {{"-t", "--from", "gb18030", "--to", "utf-16", "--region=tw"}, "秘吃", "秘吃"},
        {{"-s", "--from", "utf-8", "--region=tw"}, "么", "幺"},
        {{"-s", "--from", "cp950", "--to", "gbk", "--region=hk"}, "七星巖", "七星岩"},
        {{"-t", "--from", "utf-8", "--phrases"},
         "鼠标里面的硅二极管坏了，互联网算法软件解决异步的问题。内存",
         "滑鼠裡面的矽二極體壞了，網際網路演算法軟體解決非同步的問題。記憶體"},
        {{"-t", "--from", "gbk", "--to", "cp950", "--phrases"}, "内存和互联网", "記憶體和網際網路"},
        {{"-s", "--from", "utf-8", "--phrases"}, "記憶體，網際網路，軟體", "内存，互联网，软件"},
        {{"-s", "--from", "big5-hkscs", "--to", "gbk", "--phrases"}, "記憶體", "内存"},
        // Between BIG5 and GB2312 words keep their length.
        {{"-t", "--phrases"}, "内存，软件", "內存，軟體"},
    };
    for (const auto& c : cases) {
        const auto set = [&](const char* option, const char* otherwise) {
            const auto at = std::find(c.args.begin(), c.args.end(), option);
            ByteString name = at != c.args.end() ? *(at + 1) : ByteString(otherwise);
            if (name == "utf-16") name = at != c.args.end() && option[2] == 'f' ? name : "utf-16le";
            return name;
        };
        const bool t = c.args[0] == "-t";
        const ByteString from = set("--from", t ? "gb2312" : "big5");
        const ByteString to = set("--to", from.starts_with("utf") ? from.c_str()
                                          : t                     ? "big5"
                                                                  : "gb2312");
        const CliResult r = RunWith(c.args, Encoded(c.in, from.c_str()));
        EXPECT_EQ(r.status, kSuccess) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "") << ::testing::PrintToString(c.args);
        const ByteString written = to == "utf-16le" ? r.out.substr(2) : r.out;
        EXPECT_EQ(Recoded(written, to.c_str(), "UTF-8"), c.out) << ::testing::PrintToString(c.args);
    }
    // The report places what is lost where it stands in the input, after
    // words of another length too.
    const CliResult r = RunWith({"-t", "--from", "utf-8", "--to", "big5", "--phrases", "--report"},
                                "互联网€\n内存𠮷\n");
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.out, Big5("網際網路") + "\xA1\x40\n" + Big5("記憶體") + "\xA1\x40\n");
    EXPECT_EQ(WithoutShownCharacters(r.err),
              "<stdin>:1:4: U+20AC -> filler\n<stdin>:2:3: U+20BB7 -> filler\n"
              "<stdin>: 2 characters lost to the filler; --to cp950 keeps 1, --to gb18030 keeps "
              "2\n");
}

// A user's words through Unicode: of any length, of the sets read and written.
TEST(WordsThroughUnicode, UserWords) {
    TempDir dir;
    WriteFile(dir / "mine.txt",
              "打印机\t印表機\n"
              "内存\t記憶體\n"
              "𠮷野\t吉野家\n"
              "软件\t𠮷件\n");
    const ByteString mine = dir / "mine.txt";
    const CliResult utf8 =
        RunWith({"-t", "--from", "utf-8", "--dict", mine}, "打印机，内存，𠮷野，软件");
    EXPECT_EQ(utf8.status, kSuccess);
    EXPECT_EQ(utf8.out, "印表機，記憶體，吉野家，𠮷件");
    EXPECT_EQ(utf8.err, "");
    // What the sets cannot hold is named and left out; the built-in words stand.
    const CliResult big5 =
        RunWith({"-t", "--from", "gbk", "--to", "cp950", "--dict", mine}, Gb("打印机，内存，软件"));
    EXPECT_EQ(big5.status, kSuccess);
    EXPECT_EQ(Recoded(big5.out, "CP950", "UTF-8"), "印表機，記憶體，軟件");
    EXPECT_EQ(big5.err, "ziqiao-cli: " + mine + ":3: 𠮷野 is no text of gbk: left out\n" +
                            "ziqiao-cli: " + mine + ":4: cp950 cannot write 𠮷件: left out\n");
    // Over the region's words and Taiwan's vocabulary, the last file first.
    WriteFile(dir / "later.txt", "内存\t主記憶體\n");
    const CliResult both =
        RunWith({"-t", "--from", "utf-8", "--phrases", "--dict", mine, "--dict", dir / "later.txt"},
                "内存，互联网，打印机");
    EXPECT_EQ(both.out, "主記憶體，網際網路，印表機");
    // To simplified, traditional words.
    WriteFile(dir / "s.txt", "記憶體\t内存条\n");
    EXPECT_EQ(RunWith({"-s", "--from", "utf-8", "--dict", dir / "s.txt"}, "記憶體").out, "内存条");
}

}  // namespace
}  // namespace ziqiao::cli::test
