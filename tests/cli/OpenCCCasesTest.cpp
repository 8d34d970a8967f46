/*
 * Runs the program on the test input of eight configurations by three routes each: through UTF-8,
 * with no sets named, and with a named pair of legacy sets. Each output is recoded to UTF-8 and
 * compared with the answer file line by line. The table of known differences is held to both ways:
 * an unlisted difference fails, and so does a listed line that equals the answer or does not
 * exist. Small helpers split text into lines and characters and tell whether a set can hold a
 * character.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/cli/Encoded.h"
#include "tests/support/FileHelpers.h"

namespace ziqiao::cli::test {
namespace {

// Text with and without a final line feed gives the same lines: "a\nb\n" is cut into "a", "b" and
// an empty piece, and that last piece is dropped. Only one is dropped, so "a\n\n" keeps its blank
// second line. Empty text gives no lines.
std::vector<ByteString> Lines(const ByteString& text) {
    std::vector<ByteString> lines;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == ByteString::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The characters of a UTF-8 line, one string each.
std::vector<ByteString> Characters(const ByteString& line) {
    std::vector<ByteString> out;
    for (std::size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        // The lead byte alone decides the length: 群 starts with 0xE7 and takes three bytes, 𫫇 with
        // 0xF0 and takes four. The bytes after it are not checked, so the line has to be valid
        // UTF-8.
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

// A std::runtime_error from the encoding counts as "not held", and so does an empty result. Other
// exceptions pass through and fail the test.
bool Holds(const char* set, const ByteString& character) {
    try {
        return !Encoded(character, set).empty();
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Why a line may differ from the answer.
enum class Why {
    Lacks,   // only where the answer has a character the output set lacks
    Length,  // a word of another length, which BIG5 and GB2312 words keep
    Lists,   // the BIG5 words' own forms (see the reason)
};

struct Known {
    const char* config;
    const char* route;
    int line;  // from 1
    Why why;
    const char* reason;
};

// No entry names the utf-8 route, so there every line must equal its answer. The config and route
// are matched as text against the names in the test below, so a misspelt one is never reached and
// fails the check at the end.
const Known kKnown[] = {
    {"s2t", "window", 5, Why::Lacks, "BIG5 has no 羣: 群"},
    {"s2t", "window", 11, Why::Lists,
     "the BIG5 word lists are read in Python's big5, without the ETEN row's 恒 0xF9DA: 恆"},
    {"s2t", "window", 12, Why::Lists, "the same: 恆"},
    {"s2t", "cp950", 5, Why::Lacks, "code page 950 has no 羣: 群"},
    {"t2s", "window", 2, Why::Lacks, "GB2312 has no 𫫇: 恶"},
    {"t2s", "gbk", 2, Why::Lacks, "GBK has no 𫫇: 恶"},
    {"s2tw", "window", 1, Why::Lists,
     "the BIG5 words give Taiwan's form only to what s2t changes: 污 and 棱 stay, not 汙 稜"},
    {"s2hk", "window", 4, Why::Lacks, "BIG5 has no 説: 說"},
    {"s2hk", "cp950", 4, Why::Lacks, "code page 950 has no 説: 說"},
    {"s2twp", "window", 2, Why::Length, "互联网 網際網路, 算法 演算法, 异步 非同步"},
    {"tw2sp", "window", 2, Why::Length, "網際網路 互联网, 演算法 算法, 非同步 异步"},
};

// OpenCC's own test cases (tests/data/opencc-cases), each converted with the
// region and vocabulary of its configuration: through UTF-8 the answer, line
// for line; into a legacy set the answer where the set holds it, and each
// line that differs listed above with its reason.
TEST(OpenCCCases, EachConfigurationThroughUnicodeAndTheLegacySets) {
    const struct {
        const char* config;
        const char* direction;
        const char* region;
        bool phrases;
    } configs[] = {
        {"s2t", "-t", "standard", false}, {"t2s", "-s", "standard", false},
        {"s2tw", "-t", "tw", false},      {"tw2s", "-s", "tw", false},
        {"s2hk", "-t", "hk", false},      {"hk2s", "-s", "hk", false},
        {"s2twp", "-t", "tw", true},      {"tw2sp", "-s", "tw", true},
    };
    // Listed lines that a run came to, whether or not they differed, keyed by both names joined
    // and the line number: "s2twindow" with 5.
    std::set<std::pair<std::string, int>> seen;
    std::size_t passed = 0, lacking = 0;
    for (const auto& c : configs) {
        const ByteString dir = ByteString(ZIQIAO_TEST_DATA_DIR) + "/opencc-cases/";
        const ByteString in = ReadFile(dir + c.config + ".in");
        const std::vector<ByteString> answer = Lines(ReadFile(dir + c.config + ".ans"));
        const bool t = ByteString(c.direction) == "-t";
        // The route's name, the sets read and written (iconv's names), its options.
        const struct {
            const char* name;
            const char* from;
            const char* to;
            std::vector<ByteString> sets;
        } routes[] = {
            {"utf-8", "UTF-8", "UTF-8", {"--from", "utf-8", "--to", "utf-8"}},
            {"window", t ? "GB2312" : "BIG5", t ? "BIG5" : "GB2312", {}},
            {t ? "cp950" : "gbk",
             t ? "GBK" : "CP950",
             t ? "CP950" : "GBK",
             {"--from", t ? "gbk" : "cp950", "--to", t ? "cp950" : "gbk"}},
        };
        for (const auto& route : routes) {
            std::vector<ByteString> args = {c.direction, ByteString("--region=") + c.region, "-q"};
            if (c.phrases) args.push_back("--phrases");
            args.insert(args.end(), route.sets.begin(), route.sets.end());
            // The input file is UTF-8, so it is first recoded to the set this route reads; the
            // output is recoded back for the comparison.
            const CliResult r = RunWith(args, Recoded(in, "UTF-8", route.from));
            ASSERT_EQ(r.status, kSuccess) << c.config << " " << route.name << ": " << r.err;
            const std::vector<ByteString> ours = Lines(Recoded(r.out, route.to, "UTF-8"));
            // The loop below indexes both vectors by the answer's size, so a missing or extra line
            // has to stop the test here.
            ASSERT_EQ(ours.size(), answer.size()) << c.config << " " << route.name;
            bool all = true;
            for (std::size_t i = 0; i < answer.size(); ++i) {
                const int line = static_cast<int>(i) + 1;
                const Known* known = nullptr;
                for (const Known& k : kKnown)
                    if (ByteString(k.config) == c.config && ByteString(k.route) == route.name &&
                        k.line == line)
                        known = &k;
                const ByteString where = ByteString(c.config) + " " + route.name + ":" +
                                         std::to_string(line) + ": " + ours[i];
                if (known != nullptr) seen.insert({std::string(c.config) + route.name, line});
                if (ours[i] == answer[i]) {
                    EXPECT_EQ(known, nullptr) << where << " now equals the answer";
                    continue;
                }
                all = false;
                ASSERT_NE(known, nullptr) << where << "\n  expected " << answer[i];
                // Length and Lists entries excuse the whole line: its text is not looked at
                // further. Only a Lacks entry is checked character by character.
                if (known->why != Why::Lacks) continue;
                // Equal but where the answer's character is not in the set.
                const std::vector<ByteString> a = Characters(answer[i]), o = Characters(ours[i]);
                // Characters are compared by position, which means something only when both lines
                // have the same number.
                ASSERT_EQ(a.size(), o.size()) << where;
                for (std::size_t k = 0; k < a.size(); ++k) {
                    if (a[k] != o[k]) {
                        EXPECT_FALSE(Holds(route.to, a[k])) << where << ": " << a[k];
                    }
                }
                ++lacking;
            }
            // Adds 1 only when no line differed, so a pair with a listed difference is not
            // counted.
            passed += all;
        }
    }
    for (const Known& k : kKnown)
        EXPECT_TRUE(seen.count({std::string(k.config) + k.route, k.line}))
            << k.config << " " << k.route << ":" << k.line << " is no line of the case";
    // Printed for the reader, not asserted. The entries above touch 9 pairs and 6 of them are
    // Lacks, so a passing run prints 15 and 6.
    std::printf(
        "OpenCC's cases: %zu of 24 configuration and route pairs equal the answer; %zu "
        "lines differ only by characters the set lacks\n",
        passed, lacking);
}

}  // namespace
}  // namespace ziqiao::cli::test
