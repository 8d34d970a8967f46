/*
 * Runs a complete conversion from a source file to a target file, once in each direction, and
 * compares what was written with a stored expected file. The core gets its tables from a
 * WindowApp, and each run writes to a TempDir of its own. The run must end as Converted and show
 * no message box.
 */
#include <gtest/gtest.h>

#include "framework/WinApp.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/WindowReference.h"
#include "text/ConverterCore.h"

namespace {

// The window's run through real files, with the program's own tables: its
// target is the committed fixture, byte for byte. The Windows window's
// end-to-end test (tests/win32ui) expects the same fixtures.
struct FixtureCase {
    const char* source;
    ConversionDirection direction;
    const char* expected;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.source; }

class WindowFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(WindowFixtureTest, TheRunWritesTheFixture) {
    const ByteString data = ZIQIAO_TEST_DATA_DIR "/";
    const ziqiao::cli::test::WindowApp app;
    TempDir dir;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(app.tables));
    core.m_strSourcePath = core.m_strSourceShown = data + GetParam().source;
    core.m_strTargetPath = core.m_strTargetShown = dir / "out.txt";
    core.m_nDirection = GetParam().direction;
    ziqiao::RunOutcome outcome{};
    ziqiao::DispatchCommand([&] { outcome = core.RunConversion(); });
    EXPECT_TRUE(app.boxes.shown.empty());
    ASSERT_EQ(outcome, ziqiao::RunOutcome::Converted);
    const ByteString expected = ReadFile(data + GetParam().expected);
    // An empty fixture would match an empty target and let the test pass for nothing.
    ASSERT_FALSE(expected.empty());
    // Compared with == so that a mismatch prints the fixture's name and not both files in full.
    EXPECT_TRUE(ReadFile(dir / "out.txt") == expected) << GetParam().expected;
}

INSTANTIATE_TEST_SUITE_P(Samples, WindowFixtureTest,
                         ::testing::Values(FixtureCase{"taohuayuan-big5.txt", ToSimplified,
                                                       "taohuayuan-big5.window-gb2312.txt"},
                                           FixtureCase{"taohuayuan-gb2312.txt", ToTraditional,
                                                       "taohuayuan-gb2312.window-big5.txt"}));

}  // namespace
