// The real window program on a desktop of its own: its window as the window
// manager sees it, a message box of its own, and closing both as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/FileHelpers.h"
#include "tests/ui/DesktopSession.h"
#include "tests/ui/X11Probe.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kReturnKey = 0xFF0D;  // XK_Return
constexpr std::uint32_t kUpKey = 0xFF52;      // XK_Up
constexpr std::uint32_t kEscapeKey = 0xFF1B;  // XK_Escape

bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

::testing::AssertionResult Centred(const X11Probe::Rect& inner, const X11Probe::Rect& outer) {
    if (std::abs(2 * (inner.x - outer.x) + inner.width - outer.width) <= 2 &&
        std::abs(2 * (inner.y - outer.y) + inner.height - outer.height) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << inner.width << "x" << inner.height << "+" << inner.x << "+" << inner.y << " in "
           << outer.width << "x" << outer.height << "+" << outer.x << "+" << outer.y;
}

// What a fixed dialog with a system menu and a close box asks the window
// manager for, and what the window manager then allows. (Openbox grants
// minimising to every dialog whatever its hints say.)
void ExpectCloseButtonAndNoMaximise(X11Probe& x, X11Probe::Window w) {
    const std::vector<std::uint32_t> motif = x.Values(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    const std::uint32_t functions = motif[1], decorations = motif[2];
    EXPECT_NE(functions & 0x20u, 0u) << "close";
    EXPECT_EQ(functions & (0x08u | 0x10u), 0u) << "minimise, maximise";
    EXPECT_EQ(decorations & (0x20u | 0x40u), 0u) << "minimise and maximise buttons";
    const std::vector<std::string> actions = x.AtomNames(w, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_CLOSE"));
    EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_MOVE"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
}
constexpr auto kStart = 30s;  // a sanitized build starts slowly
constexpr auto kReact = 10s;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Ready()) << session.Error();
        ASSERT_TRUE(x.Connected());
        pid = Spawn({ZIQIAO_PROGRAM}, session.Environment());
        ASSERT_GT(pid, 0);
    }
    void TearDown() override {
        if (pid > 0) WaitForExit(pid, 0ms);  // kills what a failed test left running
    }

    X11Probe::Window WaitForMainWindow() {
        return x.WaitForClient([&](X11Probe::Window w) { return x.Title(w) == kCaption; }, kStart);
    }

    // The program started anew on `file`, and the target the save dialog
    // proposes beside it taken with Enter: `main` is its window.
    void StartOnFileWithTheProposedTarget(const std::string& file,
                                          const std::vector<std::string>& environment,
                                          X11Probe::Window& main) {
        x.Close(WaitForMainWindow());
        WaitForExit(pid, kReact);
        pid = Spawn({ZIQIAO_PROGRAM, file}, environment);
        ASSERT_GT(pid, 0);
        main = WaitForMainWindow();
        ASSERT_NE(main, 0u) << "no window titled " << kCaption;
        ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == main; }, kReact));
        // The target's "...", at its place in the template (202, 45, 15 x 13).
        const X11Probe::Rect client = x.Geometry(main);
        x.Click(client.x + client.width * 209 / 222, client.y + client.height * 51 / 101);
        const X11Probe::Window save = x.WaitForClient(
            [&](X11Probe::Window w) { return w != main && x.TransientFor(w) == main; }, kReact);
        ASSERT_NE(save, 0u) << "no save dialog came up";
        ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == save; }, kReact));
        x.PressKey(kReturnKey);
        ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == main; }, kReact));
    }

    static constexpr const char* kCaption = "字桥--简繁字体互转";
    DesktopSession session{ZIQIAO_XVFB, ZIQIAO_WINDOW_MANAGER};
    X11Probe x{session.Display()};
    pid_t pid = -1;
};

TEST_F(Program, OpensItsWindowCentredWithACloseButtonAndNoMaximiseAndEndsWhenClosed) {
    const X11Probe::Window main = WaitForMainWindow();
    ASSERT_NE(main, 0u) << "no window titled " << kCaption;
    EXPECT_EQ(x.Class(main), "ziqiao");
    EXPECT_TRUE(
        x.WaitUntil([&] { return x.Values(main, "_NET_FRAME_EXTENTS").size() == 4; }, kReact));
    // Centred with the frame that the window manager gave it.
    EXPECT_TRUE(Centred(x.Frame(main), x.Screen()));
    ExpectCloseButtonAndNoMaximise(x, main);

    x.Close(main);
    EXPECT_EQ(WaitForExit(pid, kReact), 0);
    pid = -1;
}

TEST_F(Program, ConvertWithoutFilesShowsAMessageBoxOverTheWindowThatClosesWithEnter) {
    const X11Probe::Window main = WaitForMainWindow();
    ASSERT_NE(main, 0u) << "no window titled " << kCaption;
    // The focus starts on 转换, the default button: Enter presses it.
    ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == main; }, kReact));
    x.PressKey(kReturnKey);

    // The box: captioned with the program's name, owned by the window, modal.
    const auto isBox = [&](X11Probe::Window w) {
        return w != main && x.TransientFor(w) == main && x.Title(w) == "ziqiao";
    };
    const X11Probe::Window box = x.WaitForClient(isBox, kReact);
    ASSERT_NE(box, 0u) << "no message box came up";
    EXPECT_EQ(x.Class(box), "ziqiao");
    const std::vector<std::string> state = x.AtomNames(box, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MODAL"), state.end());

    // Enter presses its 确定; the window is still there, alone.
    ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == box; }, kReact));
    x.PressKey(kReturnKey);
    EXPECT_TRUE(x.WaitUntil(
        [&] {
            const std::vector<X11Probe::Window> clients = x.Clients();
            return std::find(clients.begin(), clients.end(), box) == clients.end();
        },
        kReact));
    const std::vector<X11Probe::Window> left = x.Clients();
    EXPECT_NE(std::find(left.begin(), left.end(), main), left.end());

    x.Close(main);
    EXPECT_EQ(WaitForExit(pid, kReact), 0);
    pid = -1;
}

TEST_F(Program, TheAboutBoxOpensFromTheWindowsMenuCentredOverTheWindow) {
    const X11Probe::Window main = WaitForMainWindow();
    ASSERT_NE(main, 0u) << "no window titled " << kCaption;
    ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == main; }, kReact));
    // A right click beside the labels opens the window's menu; its last
    // entry is the About entry.
    const X11Probe::Rect client = x.Geometry(main);
    x.Click(client.x + client.width * 150 / 222, client.y + client.height * 5 / 101, 3);
    ASSERT_TRUE(x.WaitUntil([&] { return x.PopupShown(); }, kReact)) << "no menu came up";
    x.PressKey(kUpKey);
    x.PressKey(kReturnKey);
    const X11Probe::Window about =
        x.WaitForClient([&](X11Probe::Window w) { return x.Title(w) == "关于 字桥"; }, kReact);
    ASSERT_NE(about, 0u) << "no About box came up";
    EXPECT_EQ(x.TransientFor(about), main);
    ASSERT_TRUE(
        x.WaitUntil([&] { return x.Values(about, "_NET_FRAME_EXTENTS").size() == 4; }, kReact));
    EXPECT_TRUE(Centred(x.Frame(about), x.Frame(main)));
    ExpectCloseButtonAndNoMaximise(x, about);

    x.PressKey(kEscapeKey);
    EXPECT_TRUE(x.WaitUntil(
        [&] {
            const std::vector<X11Probe::Window> clients = x.Clients();
            return std::find(clients.begin(), clients.end(), about) == clients.end();
        },
        kReact));
    x.Close(main);
    EXPECT_EQ(WaitForExit(pid, kReact), 0);
    pid = -1;
}

// "Open with": the file named on the command line is the source, and the
// save dialog proposes a target beside it, which Enter takes.
TEST_F(Program, AFileNamedOnTheCommandLineIsTheSourceAndTheTargetIsProposedBesideIt) {
    TempDir dir;
    WriteFile(dir / "notes.txt", "\xa4\xa4\xa4\xe5\xaa\xf9\r\n");  // BIG5 中文門
    X11Probe::Window main = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartOnFileWithTheProposedTarget(dir / "notes.txt", session.Environment(), main));
    const X11Probe::Rect client = x.Geometry(main);
    const auto isOther = [&](X11Probe::Window w) { return w != main && x.TransientFor(w) == main; };
    // 转换 (80, 86, 43 x 14), and the success box closed with Enter.
    x.Click(client.x + client.width * 101 / 222, client.y + client.height * 93 / 101);
    const X11Probe::Window box = x.WaitForClient(
        [&](X11Probe::Window w) { return isOther(w) && x.Title(w) == "ziqiao"; }, kReact);
    ASSERT_NE(box, 0u) << "no message box came up";
    ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == box; }, kReact));
    x.PressKey(kReturnKey);
    EXPECT_EQ(ReadFile(dir / "notes.gb2312.txt"), "\xd6\xd0\xce\xc4\xc3\xc5\r\n\r\n");
    x.Close(main);
    EXPECT_EQ(WaitForExit(pid, kReact), 0);
    pid = -1;
}

// The success box is painted, whether 转换 was clicked or Enter pressed: for
// two seconds after it maps its client area, once drawn (within a second),
// is never again one colour alone, nor what the screen showed there before. Qt's input events are
// logged to the test's output, for a failure to be read against.
TEST_F(Program, TheSuccessBoxIsPaintedAfterAClickOnConvertAndAfterEnter) {
    TempDir dir;
    WriteFile(dir / "in.txt", "\xa4\xa4\xa4\xe5\r\n");
    std::vector<std::string> environment = session.Environment();
    environment.push_back("QT_LOGGING_RULES=qt.qpa.input*=true;qt.qpa.events*=true");
    X11Probe::Window main = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnFileWithTheProposedTarget(dir / "in.txt", environment, main));
    const X11Probe::Rect client = x.Geometry(main);
    const auto isOther = [&](X11Probe::Window w) { return w != main && x.TransientFor(w) == main; };

    const X11Probe::Rect screen = x.Screen();
    struct Way {
        const char* name;
        std::function<void()> press;
    };
    const Way ways[] = {
        {"click",
         [&] {
             x.Click(client.x + client.width * 101 / 222, client.y + client.height * 93 / 101);
         }},
        // The click left the focus on 转换: Enter presses it.
        {"Enter", [&] { x.PressKey(kReturnKey); }},
    };
    // Where the last box stood and what it showed: gone from the screen
    // before the next is pressed for, as what lies beneath that one.
    X11Probe::Rect lastRect{};
    std::vector<std::uint32_t> lastShown;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(lastShown.empty() ||
                    x.WaitUntil([&] { return x.Pixels(lastRect) != lastShown; }, kReact));
        const std::vector<std::uint32_t> before = x.Pixels(screen);
        ASSERT_EQ(before.size(),
                  static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height));
        way.press();
        const X11Probe::Window box = x.WaitForClient(
            [&](X11Probe::Window w) { return isOther(w) && x.Title(w) == "ziqiao"; }, kReact);
        ASSERT_NE(box, 0u) << "no message box came up";
        ASSERT_TRUE(x.WaitUntil([&] { return x.Viewable(box); }, kReact));
        int samples = 0;
        bool painted = false;
        const auto mapped = std::chrono::steady_clock::now();
        const auto end = mapped + 2s;
        while (std::chrono::steady_clock::now() < end) {
            const X11Probe::Rect r = x.Geometry(box);
            const std::vector<std::uint32_t> shown = x.Pixels(r);
            ASSERT_EQ(shown.size(),
                      static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
            const bool uniform = std::all_of(shown.begin(), shown.end(),
                                             [&](std::uint32_t p) { return p == shown[0]; });
            bool beneath = true;
            for (int row = 0; row < r.height && beneath; ++row)
                beneath = std::equal(
                    shown.begin() + static_cast<std::ptrdiff_t>(row) * r.width,
                    shown.begin() + static_cast<std::ptrdiff_t>(row + 1) * r.width,
                    before.begin() + static_cast<std::ptrdiff_t>(r.y + row) * screen.width + r.x);
            // Mapped is not yet drawn: it must be within a second, and then
            // stay drawn.
            const bool drawn = !uniform && !beneath;
            const char* const what = uniform ? "one colour" : "what was beneath it";
            if (drawn) {
                painted = true;
            } else {
                ASSERT_FALSE(painted) << "after " << samples << " samples the box shows " << what;
                ASSERT_LT(std::chrono::steady_clock::now(), mapped + 1s)
                    << "a second after it mapped the box still shows " << what;
            }
            ++samples;
            lastRect = r;
            lastShown = shown;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(painted);
        EXPECT_GT(samples, 10);
        ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == box; }, kReact));
        x.PressKey(kReturnKey);
        ASSERT_TRUE(x.WaitUntil([&] { return x.ActiveWindow() == main; }, kReact));
    }
    x.Close(main);
    EXPECT_EQ(WaitForExit(pid, kReact), 0);
    pid = -1;
}

}  // namespace
