/*
 * Runs the application object without a screen: a recording message box collects what would be
 * shown, a counting window takes the main window's place, and small resource modules decide which
 * tables are found. The start-up cases set the application's fields by hand and call InitInstance,
 * while the title cases go through RunApplication with a path given as text. The last test starts
 * a separate probe program, so that the name comes from a real running file. In the tests that run
 * in this process, the recorder is created before the application so that it is in place when
 * messages come.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "resources/posix/ExecutableResources.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingMessageBox.h"

namespace {

// Compared whole with the text shown: this one belongs to a missing GBTOBIG, the next to a missing
// BIGTOGB.
constexpr const char* kNoGb = "fail to load GB2BIG Resource";
constexpr const char* kNoBig5 = "fail to load Fanzhuan Resource";

// For names known to be linked as RT_RCDATA, since Find returns null for others and the result is
// dereferenced at once.
const ziqiao::Resource& Linked(const char* name) {
    return *ziqiao::ExecutableResources().Find(name, RT_RCDATA);
}

// Counts in an int owned by the test, because the window itself belongs to the unique_ptr the
// factory returned and may be gone when the count is read.
class CountingWindow final : public ziqiao::ModalWindow {
public:
    explicit CountingWindow(int& runs) : m_runs(runs) {}
    int DoModal() override {
        ++m_runs;
        return IDCANCEL;
    }

private:
    int& m_runs;
};

TEST(ConverterAppTest, LinkedTablesHaveTheirSizes) {
    EXPECT_EQ(Linked("BIGTOGB").size, 35908u);
    EXPECT_EQ(Linked("GBTOBIG").size, 16544u);
    EXPECT_EQ(ziqiao::ExecutableResources().Find("BIGTOGB", 6), nullptr);  // other types are not it
}

struct StartupCase {
    const char* name;
    bool hasGb, hasBig5;
    std::vector<ByteString> messages;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, ReportsEachMissingTableAndGoesOn) {
    const StartupCase& c = GetParam();
    std::vector<ziqiao::Resource> present;
    if (c.hasGb) present.push_back(Linked("GBTOBIG"));
    if (c.hasBig5) present.push_back(Linked("BIGTOGB"));
    const ziqiao::ResourceModule module(present);

    ziqiao::RecordingMessageBox boxes;
    CConverterApp app;
    app.m_pszAppName = "ziqiao";
    int runs = 0;
    // Set before InitInstance, which opens the main window through this factory.
    app.SetMainWindowFactory([&runs] { return std::make_unique<CountingWindow>(runs); });
    app.m_hInstance = &module;
    // False is the expected result in all four cases, also when both tables are present.
    EXPECT_FALSE(app.InitInstance());

    EXPECT_EQ(runs, 1) << "the main window opens whatever was missing";
    // An ASSERT, so that a missing message ends the test before the loop indexes past the end of
    // shown.
    ASSERT_EQ(boxes.shown.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(boxes.shown[i].text, c.messages[i]);
        EXPECT_EQ(boxes.shown[i].caption, "ziqiao");
        EXPECT_EQ(boxes.shown[i].type, MB_OK | MB_ICONEXCLAMATION);
    }
    // The tables are used where they lie: no copy.
    EXPECT_EQ(app.GetGbToBig5Table(), c.hasGb ? Linked("GBTOBIG").data : nullptr);
    EXPECT_EQ(app.GetBig5ToGbTable(), c.hasBig5 ? Linked("BIGTOGB").data : nullptr);
    // This field follows BIGTOGB, not GBTOBIG, and is compared with the entry in this test's
    // module, where the application looked.
    EXPECT_EQ(app.m_hTableInfo, c.hasBig5 ? module.Find("BIGTOGB", RT_RCDATA) : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupTest,
                         ::testing::Values(StartupCase{"BothTables", true, true, {}},
                                           StartupCase{"NoGbToBig5", false, true, {kNoGb}},
                                           StartupCase{"NoBig5ToGb", true, false, {kNoBig5}},
                                           StartupCase{"Neither", false, false, {kNoGb, kNoBig5}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ConverterAppTest, TitleIsTheExecutableNameWithoutExtension) {
    // The extension starts at the last dot of the file name: "my.tool.bin" gives "my.tool". A dot
    // in a folder such as x.y does not count, nor does the leading dot of ".hidden". The help file
    // keeps the folder and replaces the extension with .HLP.
    const struct {
        const char* path;
        const char* title;
        const char* help;
    } cases[] = {
        {"/usr/bin/ziqiao", "ziqiao", "/usr/bin/ziqiao.HLP"},
        {"/opt/x.y/Converter.exe", "Converter", "/opt/x.y/Converter.HLP"},
        {"/opt/x.y/ziqiao", "ziqiao", "/opt/x.y/ziqiao.HLP"},
        {"/a/b/my.tool.bin", "my.tool", "/a/b/my.tool.HLP"},
        {"/a/.hidden", ".hidden", "/a/.hidden.HLP"},
    };
    for (const auto& c : cases) {
        ziqiao::RecordingMessageBox boxes;
        // With no tables both messages appear, which gives captions to check.
        const ziqiao::ResourceModule none{};
        CConverterApp app;
        ziqiao::RunApplication(app, c.path, &none);
        EXPECT_EQ(app.m_pszAppName, c.title) << c.path;
        EXPECT_EQ(app.m_pszHelpFilePath, c.help) << c.path;
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].caption, c.title);
    }
}

// The real thing: a program copied under another name captions its
// messages with that name, the missing tables in their order. It is started
// through a link of yet another name, as a shell finds a program on PATH, so
// that the name must come from the file the system runs, not from argv[0].
TEST(ConverterAppTest, CopyUnderAnotherNameCaptionsWithThatName) {
    TempDir dir;
    const ByteString copy = dir / "Another Name.bin";
    std::filesystem::copy_file(ZIQIAO_STARTUP_PROBE, copy);
    const ByteString link = dir / "Link Name";
    std::filesystem::create_symlink(copy, link);
    // The first list entry is the program's argv[0], here the link's name.
    const ProcessRun run = RunProcess(link, {"Link Name", "--ignored-argument"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              ByteString("Another Name: ") + kNoGb + "\nAnother Name: " + kNoBig5 + "\n");
}

}  // namespace
