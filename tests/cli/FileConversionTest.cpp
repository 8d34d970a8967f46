/*
 * Calls FileConverter for single files, without the rest of a run, and compares the returned
 * status, the message, the stage left in the FileJob and the output file with a table of cases.
 * The cases share one folder and the conversion tables; each gets its own streams, Outcomes,
 * converter and job.
 */
#include "cli/FileConversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "cli/Messages.h"
#include "convert/Direction.h"
#include "resources/LinkedTables.h"
#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// No call is replaced here: the failures come from the files and folders themselves.
const SystemCalls kReal = SystemCalls::Real();

// One file's conversion on its own, as a worker of the run calls it: its
// status, what it said, and what it was doing when it failed.
TEST(FileConversion, EachFileEndsInItsStatusWithItsMessage) {
    TempDir dir;
    const ByteString lost = "ok \xC9\x4E\n";             // a BIG5 code without a GB2312 counterpart
    WriteFile(dir / "plain.txt", "\xA4\xA4\xA4\xE5\n");  // 中文
    WriteFile(dir / "lost.txt", lost);
    WriteFile(dir / "utf8.txt", "\xE4\xB8\xAD\xE6\x96\x87 is UTF-8\n");
    const struct {
        const char* name;
        std::vector<ByteString> args;
        ByteString input;
        int status;
        ByteString said;  // a part of what it said; empty for nothing
        // The stage the job was left in, for successes too. UTF-8 text ends at Open because it is
        // refused before any output is begun.
        Doing doing;
        // A loss under --strict changes the status only: the file is still written, with A1 A1 in
        // place of the lost C9 4E.
        std::optional<ByteString> output;  // none where nothing may be written
    } cases[] = {
        {"converted",
         {"-s", "-o", dir / "out.txt"},
         dir / "plain.txt",
         kSuccess,
         "",
         Doing::Write,
         "\xD6\xD0\xCE\xC4\n"},
        {"missing input",
         {"-s", "-o", dir / "out.txt"},
         dir / "none.txt",
         kFileFailed,
         ": cannot open: " + SystemCause(ENOENT),
         Doing::Open,
         std::nullopt},
        {"no folder for the output",
         {"-s", "-o", dir / "none/out.txt"},
         dir / "plain.txt",
         kFileFailed,
         ": no folder to write it in: ",
         Doing::Write,
         std::nullopt},
        {"a loss",
         {"-s", "-o", dir / "out.txt"},
         dir / "lost.txt",
         kSuccess,
         "lost",
         Doing::Write,
         "ok \xA1\xA1\n"},
        {"a loss under --strict",
         {"-s", "--strict", "-o", dir / "out.txt"},
         dir / "lost.txt",
         kCharactersLost,
         "lost",
         Doing::Write,
         "ok \xA1\xA1\n"},
        {"UTF-8",
         {"-s", "-o", dir / "out.txt"},
         dir / "utf8.txt",
         kSuspicious,
         "UTF-8",
         Doing::Open,
         std::nullopt},
    };
    const ConversionTables tables = FindTables().tables;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An out.txt from the case before would make a case that may write nothing look as if it
        // had. Removing a file that is not there is no error.
        std::filesystem::remove(FsPath(dir / "out.txt"));
        const ParsedOptions parsed = ParseCliOptions(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        MemoryFile in, out, err;
        const CliStreams streams{in.fd(), out.fd(), err.fd(), false};
        Outcomes outcomes(kReal, err.fd(), false);
        // The rules of the direction hold a pointer to a member, which picks the matching table
        // out of `tables`.
        FileConverter converter(*parsed.options, streams, kReal,
                                tables.*RulesOf(parsed.options->direction).table, nullptr, {},
                                outcomes, false);
        FileJob job;
        EXPECT_EQ(converter.Convert(c.input, job), c.status);
        EXPECT_EQ(job.doing, c.doing);
        const ByteString said = err.Contents();
        // An empty text is found in any message, so silence needs a comparison of its own.
        if (c.said.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.said), ByteString::npos) << said;
        if (c.output)
            EXPECT_EQ(ReadFile(dir / "out.txt"), *c.output);
        else
            EXPECT_FALSE(std::filesystem::exists(FsPath(dir / "out.txt")));
    }
    // The input of two cases is still as it was written: converting with -o only reads it.
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "\xA4\xA4\xA4\xE5\n");
}

}  // namespace
}  // namespace ziqiao::cli::test
