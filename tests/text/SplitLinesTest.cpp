#include <gtest/gtest.h>

#include "tests/support/Lines.h"
#include "text/ConverterCore.h"

namespace {

struct SplitCase {
    const char* name;
    ByteString text;
    std::vector<ByteString> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, CutsAtLineFeedsAndExpandsTabs) {
    const SplitCase& c = GetParam();
    ziqiao::ConverterCore core;
    core.m_strText = c.text;
    const std::int64_t count = core.SplitLines();
    EXPECT_EQ(count, static_cast<std::int64_t>(c.lines.size()));
    EXPECT_EQ(AsByteStrings(core.m_lines), c.lines);
    // The split depends on the buffer alone and leaves it as it was.
    EXPECT_EQ(core.m_strText, c.text);
    EXPECT_EQ(core.SplitLines(), count);
    EXPECT_EQ(AsByteStrings(core.m_lines), c.lines);
}

const ByteString k8(8, ' ');

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"LoneLineFeed", "\n", {""}},
        SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, SplitCase{"BareLf", "a\nb\n", {"a", "b"}},
        SplitCase{"EmptyCrLfLine", "a\r\n\r\n", {"a", ""}},
        SplitCase{"TabBeforeLf", "a\t\n", {"a" + k8}},
        SplitCase{"TwoTabs", "\t\tx\n", {k8 + k8 + "x"}},
        SplitCase{"TabIsAlwaysEight", "a\tb\n", {"a" + k8 + "b"}},
        SplitCase{"TabThenCrStaysTabOnly", "\t\r\n", {k8}},
        SplitCase{"OnlyLastCrDropped", "x\r\r\n", {"x\r"}},
        SplitCase{"InnerCrKept", "x\ry\n", {"x\ry"}}, SplitCase{"NoLineFeed", "abc", {"abc"}},
        SplitCase{"NoLineFeedKeepsCr", "abc\r", {"abc\r"}},
        SplitCase{"TailAfterLastLf", "abc\ndef", {"abc"}},
        SplitCase{"DoubleByteUntouched",
                  ByteString("\xB0\xEA\n\xA4\x40\t\n"),
                  {ByteString("\xB0\xEA"), ByteString("\xA4\x40") + k8}},
        SplitCase{"ZeroByteIsData", ByteString("a\0b\n", 4), {ByteString("a\0b", 3)}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// Many lines, so that lines are found through the index and from one
// another: read backwards, in order and by iteration, all must agree.
TEST(SplitLinesIndexTest, EveryLineFoundInAnyOrder) {
    ziqiao::ConverterCore core;
    std::vector<ByteString> expected;
    ByteString text;
    for (int i = 0; i < 300; ++i) {
        const ByteString line =
            ByteString(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)) +
            (i % 5 == 0 ? "\t" : "") + (i % 11 == 0 ? "\r" : "");
        text += line + (i % 3 == 0 ? "\r\n" : "\n");
        ByteString widened;
        for (char c : line) widened += c == '\t' ? ByteString(8, ' ') : ByteString(1, c);
        // A CR of its own right before a bare LF is the one dropped.
        if (i % 3 != 0 && !widened.empty() && widened.back() == '\r') widened.pop_back();
        expected.push_back(widened);
    }
    core.m_strText = text;
    ASSERT_EQ(core.SplitLines(), 300);
    for (std::size_t i = expected.size(); i-- > 0;)
        EXPECT_EQ(std::as_const(core.m_lines)[i], expected[i]) << i;
    for (std::size_t i = 0; i < expected.size(); i += 63)
        EXPECT_EQ(std::as_const(core.m_lines)[i], expected[i]) << i;
    EXPECT_EQ(AsByteStrings(core.m_lines), expected);
    // The list holds the output text: each line with CR LF.
    ByteString joined;
    for (const ByteString& line : expected) joined += line + "\r\n";
    EXPECT_EQ(core.m_lines.Text(), joined);
}

}  // namespace
