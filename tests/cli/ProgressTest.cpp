/*
 * Checks the progress line byte for byte, with a hand-moved clock and captured writes, so no test
 * has to wait. Each test calls Begin, moves the clock, then reports the bytes done through Update.
 * The time passed and the constructor's last flag decide whether anything is written.
 */
#include "cli/Progress.h"

#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when told, and a record of what was drawn.
struct FakeTerminal {
    FakeTerminal() {
        calls = SystemCalls::Real();
        // The lambdas hold this, so a copied FakeTerminal would still read the clock of the object
        // it came from.
        calls.now = [this] { return now; };
        calls.write = [this](int, const void* data, std::size_t n) {
            written.append(static_cast<const char*>(data), n);
            return static_cast<ssize_t>(n);
        };
    }
    SystemCalls::Clock::time_point now{};
    ByteString written;
    SystemCalls calls;
};

TEST(Progress, NothingDuringTheFirstSecond) {
    FakeTerminal terminal;
    Progress progress(terminal.calls, 2, true);
    progress.Begin("big.txt", 1000);
    // Nine steps of 100 ms reach 900 ms, just short of the second.
    for (int i = 0; i < 9; ++i) {
        terminal.now += 100ms;
        progress.Update(static_cast<std::uint64_t>(i) * 100);
    }
    progress.Clear();
    EXPECT_EQ(terminal.written, "");
}

TEST(Progress, AfterASecondALineThatIsRedrawnAndCleared) {
    FakeTerminal terminal;
    Progress progress(terminal.calls, 2, true);
    progress.Begin("big.txt", 4 * 1024 * 1024);
    terminal.now += 1100ms;
    progress.Update(1024 * 1024);
    // 1 MiB of 4 gives 25%; \r returns to the line's start and \x1b[K erases whatever a longer
    // line left behind.
    EXPECT_EQ(terminal.written, "\rziqiao-cli: big.txt: 1 of 4 MiB (25%)\x1b[K");
    terminal.written.clear();

    terminal.now += 100ms;  // too soon to draw again
    progress.Update(2 * 1024 * 1024);
    EXPECT_EQ(terminal.written, "");
    // Now 300 ms after the last draw, where 100 ms was too soon.
    terminal.now += 200ms;
    progress.Update(2 * 1024 * 1024);
    EXPECT_EQ(terminal.written, "\rziqiao-cli: big.txt: 2 of 4 MiB (50%)\x1b[K");
    terminal.written.clear();

    progress.Clear();
    EXPECT_EQ(terminal.written, "\r\x1b[K");
    terminal.written.clear();
    progress.Clear();  // nothing shown, nothing to take away
    EXPECT_EQ(terminal.written, "");
}

TEST(Progress, SizeUnknownShowsWhatIsDone) {
    FakeTerminal terminal;
    Progress progress(terminal.calls, 2, true);
    progress.Begin("<stdin>", -1);
    terminal.now += 2s;
    progress.Update(3 * 1024 * 1024);
    EXPECT_EQ(terminal.written, "\rziqiao-cli: <stdin>: 3 MiB\x1b[K");
}

TEST(Progress, NeverWhenNotATerminal) {
    FakeTerminal terminal;
    Progress progress(terminal.calls, 2, false);
    progress.Begin("big.txt", 1000);
    // Well past the first second, so the false flag alone keeps it silent.
    terminal.now += 5s;
    progress.Update(500);
    progress.Clear();
    EXPECT_EQ(terminal.written, "");
}

}  // namespace
}  // namespace ziqiao::cli::test
