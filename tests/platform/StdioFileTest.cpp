#include "platform/StdioFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/FailingCalls.h"
#include "tests/support/FileHelpers.h"

namespace {

// The real calls, but a close that fails as one on a full network file
// system does: the descriptor is gone and the data may not have arrived.
ziqiao::SystemCalls FailingClose() {
    ziqiao::SystemCalls calls = ziqiao::SystemCalls::Real();
    calls.close = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    };
    return calls;
}

constexpr unsigned kWrite = CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary;

// A failed close is a failed write, whether the target is written in place,
// replaced or new; a replaced target keeps its old contents then.
TEST(StdioFileTest, AFailedCloseIsReported) {
    const struct {
        const char* what;
        unsigned flags;
        bool exists;
        ByteString after;
    } cases[] = {
        {"written in place", kWrite, true, "new"},
        {"replaced", kWrite | CStdioFile::modeReplace, true, "old"},
        {"new, to be replaced", kWrite | CStdioFile::modeReplace, false, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const ByteString path = dir / "out.txt";
        if (c.exists) WriteFile(path, "old");
        {
            // A replaced target stays held, unshared on Windows, until the file goes.
            CStdioFile file(path, c.flags, FailingClose());
            file.Write("new", 3);
            try {
                file.Close();
                ADD_FAILURE() << c.what << ": the failed close went unreported";
            } catch (const CFileException& e) {
                EXPECT_EQ(e.m_lOsError, EIO) << c.what;
                EXPECT_EQ(e.m_strFileName, path) << c.what;
            }
        }
        EXPECT_EQ(ReadFile(path), c.after) << c.what;
        EXPECT_EQ(dir.Names().size(), c.exists || c.after == "new" ? 1u : 0u)
            << c.what << ": a temporary file left behind";
    }
}

// The window's file under each call failing as the system would: the
// failure is raised with its cause, a replaced target keeps its old
// contents and nothing is left beside it. A read past the buffer (a
// request larger than it goes to the file directly) that fails is an error,
// not the end of the file.
TEST(StdioFileTest, AFailedCallIsRaisedAndTheTargetKept) {
    const struct {
        const char* call;
        int err;
    } cases[] = {
        {"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}, {"rename", EACCES}, {"read", EIO}};
    for (const auto& c : cases) {
        TempDir dir;
        const ByteString path = dir / "file.txt";
        const ByteString old(200 * 1024, 'o');
        WriteFile(path, old);
        const ByteString call = c.call;
        ziqiao::SystemCalls calls = ziqiao::testing::FailingCall(call, c.err);
        // The first read fills the buffer; the second, past it, fails.
        if (call == "read")
            calls.read = [err = c.err, real = calls.read, reads = 0](
                             int fd, void* buffer, std::size_t n) mutable -> ssize_t {
                if (++reads != 2) return real(fd, buffer, n);
                errno = err;
                return -1;
            };
        try {
            if (call == "read") {
                CStdioFile file(path, CStdioFile::modeRead | CStdioFile::typeBinary, calls);
                ByteString got(old.size() + 1, '\0');
                file.Read(got.data(), 10);
                file.Read(got.data(), got.size());
            } else {
                CStdioFile file(path, kWrite | CStdioFile::modeReplace, calls);
                const ByteString text(100 * 1024, 'n');
                file.Write(text.data(), text.size());
                file.Close();
            }
            ADD_FAILURE() << c.call << ": the failure went unreported";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_lOsError, c.err) << c.call;
            EXPECT_EQ(e.m_strFileName, path) << c.call;
        }
        EXPECT_EQ(ReadFile(path), old) << c.call;
        EXPECT_EQ(dir.Names().size(), 1u) << c.call << ": a temporary file left behind";
    }
}

#ifndef _WIN32  // there the unshared hold keeps another program from replacing it
// Another program replaces the target (an editor's save) while the window
// writes it: its file stands, the run fails, nothing is left beside it.
TEST(StdioFileTest, ATargetReplacedMeanwhileIsLeftAsItIs) {
    TempDir dir;
    const ByteString path = dir / "out.txt";
    WriteFile(path, "old");
    try {
        CStdioFile file(path, kWrite | CStdioFile::modeReplace);
        file.Write("new", 3);
        WriteFile(dir / "saved.txt", "another program's text");
        std::filesystem::rename(FsPath(dir / "saved.txt"), FsPath(path));
        file.Close();
        ADD_FAILURE() << "the other program's file was replaced";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, ziqiao::kTargetChanged);
        EXPECT_EQ(e.m_strFileName, path);
    }
    EXPECT_EQ(ReadFile(path), "another program's text");
    EXPECT_EQ(dir.Names(), std::vector<ByteString>{"out.txt"});
}
#endif

#ifndef _WIN32
// A new file's rights on Windows come from its folder, not from a mode.

// 077 as well as the usual 022, which gives 0644 to a mode that ignores it.
TEST(StdioFileTest, ANewTargetGetsTheModeOfAnyNewFile) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}};
    for (const unsigned flags : {kWrite, kWrite | CStdioFile::modeReplace}) {
        for (const auto& c : cases) {
            TempDir dir;
            const ByteString path = dir / "new.txt";
            const mode_t mask = ::umask(c.umask);
            {
                CStdioFile file(path, flags);
                file.Write("x", 1);
                file.Close();
            }
            ::umask(mask);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode)
                << "umask " << std::oct << c.umask << ", mode " << (st.st_mode & 07777)
                << (flags & CStdioFile::modeReplace ? ", replacing" : "");
        }
    }
}
#endif

}  // namespace
