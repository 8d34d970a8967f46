// The command line's default output against the window's own conversion run
// on the same files: byte for byte, in both directions.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/FixedTables.h"
#include "tests/support/WindowReference.h"

namespace ziqiao::cli::test {
namespace {

// Converts in process through ConverterCore and returns the bytes left in target. The checks are
// EXPECT, so a failed run is recorded and the file is still read and compared.
ByteString WindowRun(const ByteString& source, const ByteString& target,
                     ConversionDirection direction) {
    // Declared before the core, so it is destroyed after it: the core's table source is built from
    // window.tables.
    const WindowApp window;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(window.tables));
    core.m_strSourcePath = core.m_strSourceShown = source;
    core.m_strTargetPath = core.m_strTargetShown = target;
    core.m_nDirection = direction;
    EXPECT_EQ(core.RunConversion(), RunOutcome::Converted);
    EXPECT_TRUE(window.boxes.shown.empty());
    return ReadFile(target);
}

ByteString CliRun(const ByteString& source, const ByteString& target,
                  ConversionDirection direction) {
    MemoryFile in, out, err;
    // The test reuses one target path for every source and direction, so from the second pass on
    // the file already exists; hence --force.
    const std::vector<ByteString> args{direction == ToSimplified ? "-s" : "-t",
                                       "--window-format",
                                       "--force",
                                       "-q",
                                       "-o",
                                       target,
                                       source};
    EXPECT_EQ(RunCli(args, {in.fd(), out.fd(), err.fd(), false}), kSuccess) << err.Contents();
    return ReadFile(target);
}

std::vector<std::pair<ByteString, ByteString>> Sources() {
    ByteString long254(254, 'a'), long508(508, '\xA4');
    long254[253] = '\xA4';  // a lead byte at the end of the window's first piece
    // The explicit length keeps all five bytes; built from the bare literal, the string would end
    // at its leading zero and be empty.
    ByteString zeros = ByteString("\0\xA4\0\x40\0", 5);
    ByteString bigTabs;
    // Six bytes a line, 1800 in all, with 600 tabs among them.
    for (int i = 0; i < 300; ++i) bigTabs += "\t\xB0\xA1\t\r\n";
    std::vector<std::pair<ByteString, ByteString>> sources = {
        {"empty", ""},
        {"bare LF", "a\nb\n"},
        {"CR LF", "a\r\nb\r\n"},
        {"CR at the end", "a\rb\r"},
        {"CR CR LF", "x\r\r\n"},
        {"tabs", "\ta\t\tb\t\n\t"},
        {"zero bytes", zeros},
        {"lone lead bytes", "\xA4\n\xA4\r\n\xA4\t\xA4"},
        {"0xFF pairs", "\xFF\xFF\xA4\xFF\xFF\x40\xFE\xFE\xA1\xFF"},
        {"trails 0x7F..0xA0", "\xA4\x7F\xA4\xA0\x8E\xA4\x40"},
        {"GB2312 rows without entries", "\xAA\xA1\xAF\xFE"},
        {"254 bytes", long254},
        {"508 bytes", long508},
        {"tabs by the hundred", bigTabs},
    };
    // The name serves both as the file to read and as the label in a failure message.
    for (const char* name : {"taohuayuan-big5.txt", "taohuayuan-gb2312.txt", "taohuayuan-utf8.txt",
                             "settings-big5.ini", "settings-gb2312.ini"})
        sources.emplace_back(name, ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) + "/" + name));
#ifdef ZIQIAO_TEST_CORPUS_DIR
    for (const char* name : {"big5.txt", "gb2312.txt"})
        sources.emplace_back(name, ReadFile(ByteString(ZIQIAO_TEST_CORPUS_DIR) + "/" + name));
#endif
    return sources;
}

// Each source goes through both directions whatever its encoding, so text in the wrong set for a
// direction must match too.
TEST(WindowParity, DefaultOutputIsTheWindowsForTheSameFile) {
    TempDir dir;
    for (const auto& [name, bytes] : Sources()) {
        // Written once for both directions: the two runs write to targets of their own.
        WriteFile(dir / "source", bytes);
        for (const ConversionDirection direction : {ToSimplified, ToTraditional}) {
            const ByteString window = WindowRun(dir / "source", dir / "window", direction);
            const ByteString cli = CliRun(dir / "source", dir / "cli", direction);
            EXPECT_EQ(cli.size(), window.size()) << name;
            // Compared as a bool, so that a failure prints the label and direction instead of both
            // files' contents; the size check above gives the first numbers.
            EXPECT_TRUE(cli == window) << name << (direction == ToSimplified ? " -s" : " -t");
        }
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
