/*
 * Checks how a command line becomes the ordered list of items a run works through: the path and
 * target of each, the places where an item holds a message instead of a file, and how many workers
 * the list allows. Except for the standard-input case, the tests lay out a real folder tree first,
 * because planning reads the disk and may make folders on it. PlanRun gets an Outcomes that writes
 * to a memory file, which separates what is printed during planning from what is only stored in
 * the plan.
 */
#include "cli/RunPlan.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// Outcomes keep the calls they are given.
const SystemCalls kReal = SystemCalls::Real();

// Throws the parser's own message, so mistaken arguments in a test fail with their reason instead
// of dereferencing an empty optional.
CliOptions Options(std::vector<ByteString> args) {
    const ParsedOptions parsed = ParseCliOptions(args);
    if (!parsed.options) throw std::runtime_error(parsed.error);
    return *parsed.options;
}

struct Seen {
    ByteString path;
    std::optional<ByteString> target;
    bool file;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> ItemsOf(const RunPlan& plan) {
    std::vector<Seen> items;
    for (const PlannedItem& item : plan.items) items.push_back({item.path, item.target, item.file});
    return items;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Seen.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.path << " -> " << (s.target ? *s.target : "(none)") << (s.file ? "" : " [said]");
}

TEST(RunPlan, FilesBelowAFolderGoUnderTheOutputFolderWhoseFoldersAreMadeFirst) {
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir / "in/sub"));
    WriteFile(dir / "in/b.txt", "b");
    WriteFile(dir / "in/sub/a.txt", "a");
    WriteFile(dir / "c.txt", "c");
    MemoryFile err;
    Outcomes outcomes(kReal, err.fd(), false);
    const CliOptions options = Options({"-s", "-r", "-d", dir / "out", dir / "in", dir / "c.txt"});
    // Only the top folder is made here; out/in and out/in/sub have to come from PlanRun.
    std::filesystem::create_directory(FsPath(dir / "out"));
    const RunPlan plan = PlanRun(options, outcomes);
    // Files found below a folder carry their target, which keeps the folder's own name:
    // in/sub/a.txt goes to out/in/sub/a.txt. A file named on the command line carries none, even
    // with -d; TargetOf derives it from the options.
    EXPECT_EQ(ItemsOf(plan), (std::vector<Seen>{
                                 {dir / "in/b.txt", dir / "out/in/b.txt", true},
                                 {dir / "in/sub/a.txt", dir / "out/in/sub/a.txt", true},
                                 {dir / "c.txt", std::nullopt, true},
                             }));
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(dir / "out/in/sub")));
    EXPECT_TRUE(plan.batch);
    EXPECT_TRUE(plan.allRegular);
    EXPECT_EQ(plan.Files(), 3u);
    EXPECT_EQ(err.Contents(), "");
    EXPECT_EQ(outcomes.Finish(), kSuccess);
}

TEST(RunPlan, NoInputIsStandardInputAloneAndGoesInTurn) {
    MemoryFile err;
    Outcomes outcomes(kReal, err.fd(), false);
    const CliOptions options = Options({"-s", "-o", "out.txt"});
    const RunPlan plan = PlanRun(options, outcomes);
    // The target is empty although -o is given, since the plan leaves that to the options.
    EXPECT_EQ(ItemsOf(plan), (std::vector<Seen>{{"-", std::nullopt, true}}));
    EXPECT_FALSE(plan.batch);
    EXPECT_FALSE(plan.allRegular);
    EXPECT_EQ(WorkersFor(plan, options, 8), 1u);
}

TEST(RunPlan, AnOutputFolderThatCannotBeMadeIsSaidInItsPlace) {
    TempDir dir;
    std::filesystem::create_directory(FsPath(dir / "in"));
    WriteFile(dir / "in/a.txt", "a");
    WriteFile(dir / "first.txt", "1");
    std::filesystem::create_directory(FsPath(dir / "out"));
    // A regular file takes the name the folder out/in needs, so making that folder fails.
    WriteFile(dir / "out/in", "a file where the folder would go");
    MemoryFile err;
    Outcomes outcomes(kReal, err.fd(), false);
    const RunPlan plan =
        PlanRun(Options({"-s", "-r", "-d", dir / "out", dir / "first.txt", dir / "in"}), outcomes);
    // The failed folder gives one item in all, in its place after first.txt; in/a.txt gets none of
    // its own.
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_TRUE(plan.items[0].file);
    const PlannedItem& said = plan.items[1];
    EXPECT_FALSE(said.file);
    EXPECT_EQ(said.status, kFileFailed);
    // Worded as each system fails: ENOTDIR here, a missing folder on Windows.
    EXPECT_EQ(said.said.rfind("ziqiao-cli: " + (dir / "out/in") + ": ", 0), 0u) << said.said;
    // Said when the scheduler comes to it, not while planning.
    EXPECT_EQ(err.Contents(), "");
}

#ifndef _WIN32
TEST(RunPlan, ALinkBelowAFolderIsSkippedAndCounted) {
    TempDir dir;
    std::filesystem::create_directory(FsPath(dir / "in"));
    WriteFile(dir / "in/a.txt", "a");
    // The link resolves to a regular file beside it, so it is skipped for being a link, not for
    // being broken. Its name sorts between the other two, which shows that the skip keeps its
    // place.
    ASSERT_EQ(::symlink("a.txt", (dir / "in/b.txt").c_str()), 0);
    WriteFile(dir / "in/c.txt", "c");
    MemoryFile err;
    Outcomes outcomes(kReal, err.fd(), false);
    const RunPlan plan = PlanRun(Options({"-s", "-r", "--in-place", dir / "in"}), outcomes);
    ASSERT_EQ(plan.items.size(), 3u);
    EXPECT_EQ(plan.items[0].path, dir / "in/a.txt");
    EXPECT_FALSE(plan.items[1].file);
    EXPECT_NE(plan.items[1].said.find("in/b.txt"), ByteString::npos) << plan.items[1].said;
    EXPECT_EQ(plan.items[2].path, dir / "in/c.txt");
    EXPECT_EQ(outcomes.Finish(), kSuccess);
    // No item has been delivered here, so the count was taken during planning; Finish prints it
    // and still reports success.
    EXPECT_EQ(err.Contents(), "ziqiao-cli: 1 file skipped\n");
}
#endif

TEST(RunPlan, TargetsAndHowManyFilesGoAtOnce) {
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "b");
    std::filesystem::create_directory(FsPath(dir / "out"));
    // Lies in the output folder so that the last case can name it as an input too.
    WriteFile(dir / "out/c.txt", "c");
    const ByteString a = dir / "a.txt", b = dir / "b.txt", out = dir / "out";
    const struct {
        std::vector<ByteString> args;
        std::optional<ByteString> targetOfA;
        std::size_t workers;  // with four processors
    } cases[] = {
        {{"-s", a, b}, std::nullopt, 1},  // standard output takes them in turn
        {{"-s", "-d", out, a, b}, out + "/a.txt", 2},
        {{"-s", "-d", out, a}, out + "/a.txt", 1},
        {{"-s", "-d", out, "-j", "1", a, b}, out + "/a.txt", 1},
        {{"-s", "--in-place", a, b}, a, 2},
        {{"-s", "--in-place", a, b, a}, a, 1},                      // named twice: order decides
        {{"-s", "-d", out, a, out + "/c.txt"}, out + "/a.txt", 1},  // an output is an input
    };
    for (const auto& c : cases) {
        MemoryFile err;
        Outcomes outcomes(kReal, err.fd(), false);
        const CliOptions options = Options(c.args);
        const RunPlan plan = PlanRun(options, outcomes);
        EXPECT_EQ(TargetOf(options, a, std::nullopt), c.targetOfA) << c.args.size();
        // A target the item already carries wins over whatever the options would give.
        EXPECT_EQ(TargetOf(options, a, ByteString("below")), ByteString("below"));
        // Zero jobs means no -j was given, and four stands in for the processors. Two independent
        // files then get two workers, not four, and a single file gets one.
        const unsigned jobs = options.jobs != 0 ? options.jobs : 4;
        EXPECT_EQ(WorkersFor(plan, options, jobs), c.workers) << testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
