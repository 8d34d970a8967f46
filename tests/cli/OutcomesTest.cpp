/*
 * Drives Outcomes with a memory file in place of standard error, then checks the exit status, the
 * exact text written and the flag for a broken output. The cases feed it statuses, skipped files,
 * file errors and plain messages, some of them while a thread is collecting its own. Each case
 * builds a new file and a new Outcomes, so nothing noted in one carries into the next.
 */
#include "cli/Outcomes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "cli/Messages.h"
#include "platform/FileReplacement.h"
#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// Outcomes keep the calls they are given.
const SystemCalls kReal = SystemCalls::Real();

// The order of noting does not matter: a loss followed by a suspicious file and a success still
// ends as kSuspicious, and a later success never clears a failure.
TEST(Outcomes, TheStatusIsAFailureBeforeARefusalBeforeALoss) {
    const struct {
        std::vector<int> noted;
        int status;
    } cases[] = {
        {{}, kSuccess},
        {{kSuccess, kSuccess}, kSuccess},
        {{kSuccess, kCharactersLost}, kCharactersLost},
        {{kCharactersLost, kSuspicious, kSuccess}, kSuspicious},
        {{kSuspicious, kFileFailed, kCharactersLost}, kFileFailed},
        {{kFileFailed, kSuccess}, kFileFailed},
    };
    for (const auto& c : cases) {
        MemoryFile err;
        Outcomes outcomes(kReal, err.fd(), false);
        for (const int status : c.noted) outcomes.Note(status);
        EXPECT_EQ(outcomes.Finish(), c.status) << testing::PrintToString(c.noted);
        // Statuses alone write nothing, even at Finish.
        EXPECT_EQ(err.Contents(), "");
    }
}

TEST(Outcomes, SkippedFilesAreCountedOnceAtTheEnd) {
    for (const int skipped : {1, 2}) {
        MemoryFile err;
        Outcomes outcomes(kReal, err.fd(), false);
        for (int i = 0; i < skipped; ++i) outcomes.Skipped();
        // Skipping is silent until Finish, which writes one line with the total, worded for one
        // file or for several. Skipped files leave the status at kSuccess.
        EXPECT_EQ(err.Contents(), "");
        EXPECT_EQ(outcomes.Finish(), kSuccess);
        EXPECT_EQ(err.Contents(),
                  skipped == 1 ? "ziqiao-cli: 1 file skipped\n" : "ziqiao-cli: 2 files skipped\n");
    }
}

// The wording depends on both the cause and the step: badPath while writing gets its own line, and
// sharingViolation reads the same for Open and Write.
TEST(Outcomes, AFileErrorIsWordedByWhatTheRunWasDoing) {
    const struct {
        int err;
        CFileException::Cause cause;
        Doing doing;
        ByteString line;
    } cases[] = {
        {ENOENT, CFileException::fileNotFound, Doing::Open,
         "ziqiao-cli: a.txt: cannot open: " + SystemCause(ENOENT) + "\n"},
        {ENOSPC, CFileException::diskFull, Doing::Write,
         "ziqiao-cli: a.txt: cannot write: " + SystemCause(ENOSPC) + "\n"},
        {ENOENT, CFileException::badPath, Doing::Write,
         "ziqiao-cli: a.txt: no folder to write it in: " + SystemCause(ENOENT) + "\n"},
        // Another run's hold: the system's "try again" would mislead.
        {EWOULDBLOCK, CFileException::sharingViolation, Doing::Open,
         "ziqiao-cli: a.txt: in use by another program\n"},
        {EWOULDBLOCK, CFileException::sharingViolation, Doing::Write,
         "ziqiao-cli: a.txt: in use by another program\n"},
        {EIO, CFileException::hardIO, Doing::Place,
         "ziqiao-cli: a.txt: cannot put in place: " + SystemCause(EIO) + "\n"},
        // Another program's change: no system cause to give.
        {ziqiao::kTargetChanged, CFileException::genericException, Doing::Place,
         "ziqiao-cli: a.txt: changed while it was converted; left as it is\n"},
    };
    for (const auto& c : cases) {
        MemoryFile err;
        Outcomes outcomes(kReal, err.fd(), false);
        outcomes.SayFileError(CFileException(c.cause, c.err, "a.txt"), c.doing);
        EXPECT_EQ(err.Contents(), c.line);
        EXPECT_FALSE(outcomes.OutputBroken());
    }
    MemoryFile err;
    Outcomes outcomes(kReal, err.fd(), false);
    // The same full disk as in the case for a.txt above, where OutputBroken stayed false: it is
    // the name kStandardOutput that sets the flag.
    outcomes.SayFileError(CFileException(CFileException::diskFull, ENOSPC, kStandardOutput),
                          Doing::Write);
    EXPECT_TRUE(outcomes.OutputBroken());
}

TEST(Outcomes, AThreadThatCollectsKeepsItsMessagesAndOthersWriteAtOnce) {
    MemoryFile err;
    Outcomes outcomes(kReal, err.fd(), false);
    ByteString outer, inner;
    {
        // Collecting lasts as long as this object, so it needs a name; a temporary would end
        // before the first Say.
        const Outcomes::Collecting collecting(outer);
        outcomes.Say("one\n");
        {
            // The inner collector takes over from the outer one, which resumes when this scope
            // closes: "three" goes to outer again.
            const Outcomes::Collecting nested(inner);
            outcomes.Say("two\n");
        }
        // This thread has no collector of its own, so its message goes straight to the file while
        // the outer one is still active. Joining at once fixes the order, "other" before "after".
        std::thread([&] { outcomes.Say("other\n"); }).join();
        outcomes.Say("three\n");
    }
    outcomes.Say("after\n");
    EXPECT_EQ(outer, "one\nthree\n");
    EXPECT_EQ(inner, "two\n");
    EXPECT_EQ(err.Contents(), "other\nafter\n");
}

}  // namespace
}  // namespace ziqiao::cli::test
