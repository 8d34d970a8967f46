// Whichever allocation fails, a run leaves no descriptor open and no
// temporary file behind: each one is owned from the moment it is opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>

#include "platform/StdioFile.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/fault/AllocationFaults.h"
#include "tests/support/FileHelpers.h"

namespace {

namespace allocation = ziqiao::testing::allocation;

// The iterator's own descriptor is counted too, but equally in each call, so two results can be
// compared.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

bool HoldsTemporary(const ByteString& folder) {
    for (const ByteString& name : NamesIn(folder))
        if (name.starts_with(".ziqiao-")) return true;
    return false;
}

// Runs `run` with each of its allocations failing in turn.
void FailEachAllocation(const char* what, const TempDir& dir, const std::function<void()>& run) {
    // Taken before the first run, so that a leak in the run without a fault shows as well.
    const std::size_t before = OpenDescriptors();
    allocation::FailNth(0);
    run();
    const std::int64_t total = allocation::Disarm();
    // With a total of 0 the loop below would test nothing and still pass.
    ASSERT_GT(total, 0) << what;
    for (std::int64_t nth = 1; nth <= total; ++nth) {
        allocation::FailNth(nth);
        // A failed allocation may surface as either of these two exceptions or be handled inside
        // the run; any other exception escapes and fails the test.
        try {
            run();
        } catch (const std::bad_alloc&) {
        } catch (const CFileException&) {
        }
        // Comes before the checks, which allocate themselves and must not be counted or refused.
        allocation::Disarm();
        EXPECT_EQ(OpenDescriptors(), before) << what << ": allocation " << nth << " of " << total;
        EXPECT_FALSE(HoldsTemporary(dir.path())) << what << ": allocation " << nth;
    }
}

// The space after \x72 also ends that hex escape, which would otherwise take the letters a and b
// as further digits.
const ByteString kBig5 = "\xA4\xA4\xA4\xE5\xA6\x72 ab\t\xB0\xEA\xBB\x4F\r\n";

TEST(DescriptorLeaks, CommandLineWhateverAllocationFails) {
    struct Case {
        const char* what;
        std::function<std::vector<ByteString>(const TempDir&)> args;
    };
    const Case cases[] = {
        {"a device as the output",
         [](const TempDir& d) {
             return std::vector<ByteString>{"-s", "-j", "1", "-o", "/dev/null", d / "in.txt"};
         }},
        {"a file replaced",
         [](const TempDir& d) {
             return std::vector<ByteString>{"-s", "-j", "1", "-o", d / "out.txt", d / "in.txt"};
         }},
        {"files replaced together",
         [](const TempDir& d) {
             return std::vector<ByteString>{"-s",         "-j",         "1",
                                            "--in-place", d / "in.txt", d / "b.txt"};
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "in.txt", kBig5);
        WriteFile(dir / "b.txt", kBig5);
        WriteFile(dir / "out.txt", "old");
        // Built outside the run, so that these allocations are not among those made to fail.
        const std::vector<ByteString> args = c.args(dir);
        FailEachAllocation(c.what, dir, [&] { ziqiao::cli::test::RunWith(args); });
    }
}

TEST(DescriptorLeaks, WindowFileWhateverAllocationFails) {
    struct Case {
        const char* what;
        unsigned flags;
    };
    const Case cases[] = {
        {"read", CStdioFile::modeRead | CStdioFile::typeBinary},
        {"written", CStdioFile::modeWrite | CStdioFile::modeCreate | CStdioFile::typeBinary},
        {"replaced", CStdioFile::modeWrite | CStdioFile::modeCreate | CStdioFile::modeReplace |
                         CStdioFile::typeBinary},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "file.txt", kBig5);
        // The lambda holds the whole life of the file object, so allocations made while opening,
        // transferring and closing all get their turn. When one throws, only the object's
        // destructor is left to give the descriptor back.
        FailEachAllocation(c.what, dir, [&] {
            CStdioFile file(dir / "file.txt", c.flags);
            char byte = 'x';
            if ((c.flags & CStdioFile::modeWrite) != 0)
                file.Write(&byte, 1);
            else
                file.Read(&byte, 1);
            // Closed explicitly, so that a failure while closing can come out as an exception.
            file.Close();
        });
    }
}

}  // namespace
