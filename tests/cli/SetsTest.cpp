// --from and --to on the command line: the files of the wider sets
// converted, the checks, losses and messages of every set.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// 朱镕基说：“啰嗦”是个问题。 in GBK, and 朱鎔基說：“囉嗦”是個問題。 in BIG5.
const ByteString kGbk =
    "\xd6\xec\xe9\x46\xbb\xf9\xcb\xb5\xa3\xba\xa1\xb0\x86\xaa\xe0\xc2\xa1\xb1\xca\xc7\xb8\xf6"
    "\xce\xca\xcc\xe2\xa1\xa3";
const ByteString kGbkAsBig5 =
    "\xa6\xb6\xc2\xe8\xb0\xf2\xbb\xa1\xa1\x47\xa1\xa7\xc5\x6f\xb6\xdb\xa1\xa8\xac\x4f\xad\xd3"
    "\xb0\xdd\xc3\x44\xa1\x43";
// 裏面的碁盤和銹鐵，價格€100。╔═╗ in code page 950.
const ByteString kCp950 =
    "\xf9\xd8\xad\xb1\xaa\xba\xf9\xd6\xbd\x4c\xa9\x4d\xf9\xd7\xc5\x4b\xa1\x41\xbb\xf9\xae\xe6"
    "\xa3\xe1\x31\x30\x30\xa1\x43\xf9\xdd\xa2\xa4\xf9\xdf";
// 里面的碁盘和锈铁，价格€100。╔═╗ in GBK, and in GB2312 with the filler
// for what it lacks (═ as the window's table writes it, ━).
const ByteString kCp950AsGbk =
    "\xc0\xef\xc3\xe6\xb5\xc4\xb3\x9e\xc5\xcc\xba\xcd\xd0\xe2\xcc\xfa\xa3\xac\xbc\xdb\xb8\xf1"
    "\x80\x31\x30\x30\xa1\xa3\xa8\x58\xa8\x54\xa8\x5b";
const ByteString kCp950AsGb2312 =
    "\xc0\xef\xc3\xe6\xb5\xc4\xa1\xa1\xc5\xcc\xba\xcd\xd0\xe2\xcc\xfa\xa3\xac\xbc\xdb\xb8\xf1"
    "\xa1\xa1\x31\x30\x30\xa1\xa3\xa1\xa1\xa9\xa5\xa1\xa1";
// 佢哋喺度食緊嘢 in Big5-HKSCS.
const ByteString kHkscs = "\xca\x5c\x92\x5d\x9d\xf6\xab\xd7\xad\xb9\xba\xf2\x9d\xcf";

TEST(Sets, FilesOfTheWiderSetsConvert) {
    const struct {
        std::vector<ByteString> args;
        ByteString in, out, err;
    } cases[] = {
        {{"-t", "--from", "gbk"}, kGbk, kGbkAsBig5, ""},
        {{"-t", "--from", "CP936", "--to", "Big5"}, kGbk, kGbkAsBig5, ""},
        {{"-s", "--from", "cp950", "--to", "gbk"}, kCp950, kCp950AsGbk, ""},
        {{"-s", "--from", "cp950"},
         kCp950,
         kCp950AsGb2312,
         "ziqiao-cli: <stdin>: 4 characters lost to the filler; --to gbk keeps 4\n"},
        // ¨ is Big5-HKSCS's, ∧ only GB18030's.
        {{"-t", "--from", "gb2312", "--to", "cp950"},
         "\xa1\xa7\xa1\xc4",
         "\xa1\x40\xa1\x40",
         "ziqiao-cli: <stdin>: 2 characters lost to the filler; --to big5-hkscs keeps 1, --to "
         "gb18030 keeps 2\n"},
        // GBK writes GB2312's ・ as its own · at the same code, and has ―
        // at a code of its own: nothing lost.
        {{"--from", "gb2312", "--to", "gbk"}, "\xa1\xa4\xa1\xaa", "\xa1\xa4\xa8\x44", ""},
        // Only the encoding: an iconv that checks its input.
        {{"--from", "gbk", "--to", "gb18030"}, kGbk, kGbk, ""},
        {{"--from", "big5-hkscs", "--to", "utf-8"}, kHkscs, "佢哋喺度食緊嘢", ""},
        // A Unicode input gives its own encoding back.
        {{"-s", "--from", "utf-8"}, "佢哋喺度食緊嘢", "佢哋喺度食紧嘢", ""},
        {{"-t", "--from", "utf-8"}, "这是𠮷野家的汉字😀", "這是𠮷野家的漢字😀", ""},
        // By words unless --chars, through Unicode too.
        {{"-t", "--from", "utf-8"}, "头发、后来", "頭髮、後來", ""},
        {{"-t", "--from", "utf-8", "--chars"}, "头发、后来", "頭發、後來", ""},
        {{"--from", "utf-8", "--to", "utf-16"},
         "a𠮷\n",
         ByteString("\xff\xfe"
                    "a\0"
                    "\x42\xd8\xb7\xdf"
                    "\n\0",
                    10),
         ""},
        {{"--from", "utf-16", "--to", "utf-8"}, ByteString("\xfe\xff\0a", 4), "a", ""},
        // UTF-8's byte-order mark is a character, and stays.
        {{"--from", "utf-8", "--to", "utf-8"},
         "\xef\xbb\xbf"
         "a",
         "\xef\xbb\xbf"
         "a",
         ""},
    };
    for (const auto& c : cases) {
        const CliResult r = RunWith(c.args, c.in);
        const ByteString args = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, kSuccess) << args;
        EXPECT_TRUE(r.out == c.out) << args << ": " << ::testing::PrintToString(r.out);
        EXPECT_EQ(r.err, c.err) << args;
    }
}

// What is not text of the source set is refused as with the window's two
// sets: the wider set that reads it named, a target file left as it was.
TEST(Sets, BadInputIsRefusedAndTheWiderSetNamed) {
    const TempDir dir;
    const ByteString target = dir / "out.txt";
    WriteFile(target, "old");
    const struct {
        std::vector<ByteString> args;
        ByteString in;
        ByteString why;
    } cases[] = {
        {{"-s"},
         kCp950,
         "not clean BIG5: 6 places outside it, the first at line 1, column 1 (0xF9D8); 0xF9D8 is "
         "code page 950's U+88CF: --from cp950 converts it"},
        {{"-t"},
         kGbk,
         "not clean GB2312: 2 places outside it, the first at line 1, column 3 (0xE946); 0xE946 "
         "is GBK's U+9555: --from gbk converts it"},
        {{"-s", "--from", "big5", "--to", "gbk"},
         "a\n\x87\x40",
         "not clean big5: 1 place outside it, at line 2, column 1 (0x8740); 0x8740 is "
         "Big5-HKSCS's U+43F0: --from big5-hkscs converts it"},
        {{"--from", "utf-8", "--to", "gbk"},
         "ab\xc3",
         "not clean utf-8: 1 place outside it, "
         "at line 1, column 3 (0xC3)"},
        {{"--from", "gb18030", "--to", "utf-8"},
         "\x81\x30\x81",
         "not clean gb18030: 2 places "
         "outside it, the first at line 1, column 1 (0x81)"},
    };
    for (const auto& c : cases) {
        std::vector<ByteString> args = c.args;
        args.insert(args.end(), {"-o", target});
        const CliResult r = RunWith(args, c.in);
        const ByteString shown = ::testing::PrintToString(args);
        EXPECT_EQ(r.status, kSuspicious) << shown;
        EXPECT_EQ(WithoutShownCharacters(r.err),
                  "ziqiao-cli: <stdin>: " + c.why + "; " + target +
                      " left as it was; --force converts it anyway\n")
            << shown;
        EXPECT_EQ(ReadFile(target), "old") << shown;
        args.push_back("--force");
        EXPECT_EQ(RunWith(args, c.in).status, kSuccess) << shown;
        WriteFile(target, "old");
    }
}

TEST(Sets, ReportAndStrictInEverySet) {
    const CliResult r = RunWith({"-s", "--from", "cp950", "--report"}, "a\n" + kCp950);
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(WithoutShownCharacters(r.err),
              "<stdin>:2:4: U+7881 -> filler\n<stdin>:2:12: U+20AC -> filler\n"
              "<stdin>:2:17: U+2554 -> filler\n<stdin>:2:19: U+2557 -> filler\n"
              "<stdin>: 4 characters lost to the filler; --to gbk keeps 4\n");
    EXPECT_EQ(RunWith({"-s", "--from", "cp950", "--strict", "-q"}, kCp950).status, kCharactersLost);
    EXPECT_EQ(RunWith({"-s", "--from", "cp950", "--to", "gbk", "--strict"}, kCp950).status,
              kSuccess);
    const CliResult bad = RunWith({"--from", "gbk", "--to", "utf-8", "--report"}, "a\x81\x20");
    EXPECT_EQ(bad.status, kSuspicious);
    EXPECT_EQ(bad.err.substr(0, bad.err.find('\n') + 1), "<stdin>:1:2: 0x81 -> not gbk\n");
}

// --from auto: the set each input is in, named; or a refusal naming the
// sets it tried.
TEST(Sets, FromAutoNamesTheSetItReads) {
    const struct {
        std::vector<ByteString> args;
        ByteString in, out, err;
        int status;
    } cases[] = {
        {{"-t", "--from", "auto"}, kGbk, kGbkAsBig5, "read as gbk (--from auto)\n", kSuccess},
        {{"-s", "--from", "auto", "--to", "gbk"},
         kCp950,
         kCp950AsGbk,
         "read as cp950 (--from auto)\n",
         kSuccess},
        {{"-s", "--from", "auto", "--to", "utf-8"},
         kHkscs,
         "佢哋喺度食紧嘢",
         "read as big5-hkscs (--from auto)\n",
         kSuccess},
        {{"-s", "--from", "auto"},
         "\xef\xbb\xbf"
         "後",
         "\xef\xbb\xbf"
         "后",
         "read as utf-8 (--from auto)\n",
         kSuccess},
        // Too short for the statistical check; the reading tells: 这是一个测试
        // in GB2312 is GB2312's first-level hanzi.
        {{"-t", "--from", "auto", "-q"},
         "\xd5\xe2\xca\xc7\xd2\xbb\xb8\xf6\xb2\xe2\xca\xd4",
         "\xb3\x6f\xac\x4f\xa4\x40\xad\xd3\xb4\xfa\xb8\xd5",
         "",
         kSuccess},
        {{"-s", "--from", "auto"},
         "\xff\xff",
         "",
         "no set reads it cleanly (--from auto tried utf-8 utf-16 gb2312 gbk gb18030 big5 cp950 "
         "big5-hkscs); --from SET converts it as SET\n",
         kSuspicious},
    };
    for (const auto& c : cases) {
        const CliResult r = RunWith(c.args, c.in);
        const ByteString args = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << args;
        EXPECT_TRUE(r.out == c.out) << args << ": " << ::testing::PrintToString(r.out);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "ziqiao-cli: <stdin>: " + c.err) << args;
    }
}

// Naming the window's two sets changes nothing: the same tables, the same
// bytes, on real text, both ways and in the window's form.
TEST(Sets, TheWindowsSetsNamedConvertAsBefore) {
    const ByteString big5 = ReadFile(ZIQIAO_SOURCE_DIR "/tests/data/taohuayuan-big5.txt");
    const ByteString gb = ReadFile(ZIQIAO_SOURCE_DIR "/tests/data/taohuayuan-gb2312.txt");
    for (const ByteString& form : {ByteString("--raw"), ByteString("--window-format")}) {
        const CliResult s = RunWith({"-s", form}, big5);
        const CliResult named = RunWith({"-s", "--from", "BIG5", "--to", "gb2312", form}, big5);
        EXPECT_EQ(s.status, kSuccess);
        EXPECT_EQ(named.status, kSuccess);
        EXPECT_FALSE(s.out.empty());
        EXPECT_TRUE(s.out == named.out) << form;
        EXPECT_EQ(s.err, named.err);
        const CliResult t = RunWith({"-t", form}, gb);
        const CliResult tNamed = RunWith({"-t", "--from", "euc-cn", "--to", "big5", form}, gb);
        EXPECT_TRUE(t.out == tNamed.out) << form;
        EXPECT_EQ(t.err, tNamed.err);
    }
}

TEST(Sets, UsageErrors) {
    const struct {
        std::vector<ByteString> args;
        ByteString error;
    } cases[] = {
        {{"-s", "--from", "latin1"}, "option '--from': unknown set 'latin1'"},
        {{"-s", "--to", "gbk", "--to", "gbk"}, "option '--to' given twice"},
    };
    for (const auto& c : cases) {
        const CliResult r = RunWith(c.args);
        EXPECT_EQ(r.status, kUsage);
        EXPECT_NE(r.err.find(c.error), ByteString::npos) << r.err;
    }
}

ByteString TestData(const char* name) {
    std::ifstream in(ByteString(ZIQIAO_SOURCE_DIR "/tests/data/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An input of more than the checked prefix goes through the threads: what
// they write and say is what one thread writes and says, refusals with
// their first place and losses with the wider set that keeps them.
TEST(Sets, ThreadsThroughUnicodeAsOne) {
    ByteString gbk, utf8;
    while (gbk.size() < (3u << 20) / 2) gbk += TestData("taohuayuan-gb2312.txt") + kGbk + "\n";
    while (utf8.size() < (3u << 20) / 2) utf8 += TestData("taohuayuan-utf8.txt") + "€裏𠮷\n";
    const ByteString badGbk = gbk + "ab\x81\n" + gbk.substr(0, 1000);
    const ByteString badUtf8 = utf8 + "x\xED\xA0\x80\n" + utf8.substr(0, 1000);
    const struct {
        std::vector<ByteString> args;
        const ByteString* in;
        int status;
    } cases[] = {
        {{"-t", "--from", "gbk"}, &gbk, kSuccess},
        {{"-t", "--from", "gbk", "--chars"}, &gbk, kSuccess},
        {{"-t", "--from", "gbk"}, &badGbk, kSuspicious},
        {{"-t", "--from", "gbk", "--force"}, &badGbk, kSuccess},
        {{"-s", "--from", "utf-8"}, &utf8, kSuccess},
        {{"--from", "utf-8", "--to", "utf-8"}, &badUtf8, kSuspicious},
        {{"--from", "utf-8", "--to", "big5"}, &utf8, kSuccess},
        {{"--from", "utf-8", "--to", "gb18030", "--force"}, &badUtf8, kSuccess},
    };
    for (const auto& c : cases) {
        const ByteString shown = ::testing::PrintToString(c.args);
        std::vector<ByteString> one = c.args, four = c.args;
        one.insert(one.end(), {"-j", "1"});
        four.insert(four.end(), {"-j", "4"});
        const CliResult alone = RunWith(one, *c.in), threaded = RunWith(four, *c.in);
        EXPECT_EQ(alone.status, c.status) << shown << alone.err;
        EXPECT_EQ(threaded.status, alone.status) << shown;
        EXPECT_TRUE(threaded.out == alone.out) << shown;
        EXPECT_EQ(threaded.err, alone.err) << shown;
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
