#include "platform/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/support/Process.h"
#endif

#include <cerrno>
#include <functional>

#include "platform/WriteAll.h"
#include "tests/support/FailingCalls.h"

#include "tests/support/FileHelpers.h"

namespace {

using ziqiao::FileReplacement;
using ziqiao::SystemCalls;

ByteString Replace(const SystemCalls& calls, const ByteString& target,
                   const FileReplacement::Options& options, const ByteString& text, int& err,
                   const std::function<void()>& meanwhile = {}) {
    FileReplacement file(calls);
    err = file.Start(target, options);
    if (err != 0) return "start";
    if (ziqiao::WriteAll(file.Descriptor(),
                         {reinterpret_cast<const unsigned char*>(text.data()), text.size()},
                         calls.write) != 0) {
        err = errno;
        return "write";
    }
    if (meanwhile) meanwhile();
    err = file.Finish(true);
    if (err != 0) return "finish";
    err = file.Place(true);
    return err != 0 ? "place" : "";
}

// Each call the replacement makes, failing as the system would: whatever
// fails, the failure is given back, the old file is as it was and nothing is
// left beside it; replacing or writing into the file alike.
TEST(FileReplacement, AFailedCallLeavesTheOldFile) {
    struct Case {
        const char* call;
        int err;
        ByteString steps;  // where it may show
    };
    const Case cases[] = {
        {"create", ENOENT, "start"},
        {"write", ENOSPC, "write"},
        {"fsync", EIO, "finish"},
        {"close", EIO, "finish place"},  // an unnamed file is closed once named      {"rename",
                                         // EACCES, "place"},
#ifndef _WIN32
        {"fsetxattr", EPERM, "start"},  // the ACL
#endif
    };
    for (const bool into : {false, true}) {
        for (const Case& c : cases) {
            const ByteString what = ByteString(c.call) + (into ? ", into the file" : "");
            const ByteString call = c.call;
            // Writing into the file closes nothing, renames nothing, carries nothing over.
            if (into && (call == "close" || call == "rename" || call == "fsetxattr")) continue;
            TempDir dir;
            const ByteString target = call == "create" ? dir / "missing/a.txt" : dir / "a.txt";
            if (call != "create") WriteFile(target, "the old contents");
#ifndef _WIN32
            if (call == "fsetxattr" &&
                RunProcess("setfacl", {"setfacl", "-m", "u:nobody:r", target}).status != 0)
                GTEST_SKIP() << "setfacl refused an ACL here";
#endif
            SystemCalls calls = ziqiao::testing::FailingCall(call, c.err);
#ifndef _WIN32
            if (call == "fsetxattr")
                calls.fsetxattr = [err = c.err](int, const char* name, const void*, std::size_t) {
                    if (ByteString(name) != "system.posix_acl_access") return 0;
                    errno = err;
                    return -1;
                };
#endif
            FileReplacement::Options options;
            options.into = into;
            int got = 0;
            const ByteString step = Replace(calls, target, options, "new", got);
            EXPECT_TRUE(!step.empty() && c.steps.find(step) != ByteString::npos)
                << what << ": failed at " << step;
            EXPECT_EQ(got, c.err) << what;
            if (call == "create") {
                EXPECT_FALSE(Exists(target)) << what;
                continue;
            }
            EXPECT_EQ(ReadFile(target), "the old contents") << what;
            EXPECT_EQ(dir.Names(), std::vector<ByteString>{"a.txt"}) << what << ": a file left";
        }
    }
}

// The target edited, replaced (an editor's save), removed or made after
// the replacement began: left as the other program left it.
TEST(FileReplacement, ATargetChangedMeanwhileIsLeftAsItIs) {
    struct Case {
        const char* change;
        bool existed;
        std::function<void(const ByteString&)> act;
        const char* after;  // null: absent
    };
    const Case cases[] = {
        {"edited", true, [](const ByteString& p) { WriteFile(p, "edited elsewhere, longer"); },
         "edited elsewhere, longer"},
        {"replaced", true,
         [](const ByteString& p) {
             WriteFile(p + ".new", "saved elsewhere");
             std::filesystem::rename(FsPath(p + ".new"), FsPath(p));
         },
         "saved elsewhere"},
        {"removed", true, [](const ByteString& p) { std::filesystem::remove(FsPath(p)); }, nullptr},
        {"made", false, [](const ByteString& p) { WriteFile(p, "made elsewhere"); },
         "made elsewhere"},
    };
    for (const bool into : {false, true}) {
        for (const Case& c : cases) {
            const ByteString what = ByteString(c.change) + (into ? ", into the file" : "");
            TempDir dir;
            const ByteString target = dir / "a.txt";
            if (c.existed) WriteFile(target, "the old contents");
            FileReplacement::Options options;
            options.into = into;
            int err = 0;
            Replace(SystemCalls::Real(), target, options, "new", err, [&] { c.act(target); });
            EXPECT_EQ(err, ziqiao::kTargetChanged) << what;
            if (c.after == nullptr)
                EXPECT_FALSE(Exists(target)) << what;
            else
                EXPECT_EQ(ReadFile(target), c.after) << what;
            EXPECT_LE(dir.Names().size(), 1u) << what << ": a file left";
        }
    }
}

// Written into the file itself: its other hard link sees the new text, and
// a shorter text leaves none of the old one's tail.
TEST(FileReplacement, IntoTheFileItselfLeavesNoOldTail) {
    TempDir dir;
    WriteFile(dir / "a.txt", "a much longer old text than the new one");
    std::filesystem::create_hard_link(FsPath(dir / "a.txt"), FsPath(dir / "b.txt"));
    FileReplacement::Options options;
    options.into = true;
    int err = 0;
    EXPECT_EQ(Replace(SystemCalls::Real(), dir / "a.txt", options, "short", err), "");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "short");
    EXPECT_EQ(ReadFile(dir / "b.txt"), "short");
}

#ifndef _WIN32
// Every bit of the mode, setuid, setgid and sticky too, and the owner and
// group, where only root may keep them; an owner that cannot be kept sends
// the window's file into the old one instead.
TEST(FileReplacement, EveryModeBitOwnerAndGroupAreKept) {
    for (const mode_t mode : {04755u, 02750u, 01644u, 06775u, 0600u}) {
        TempDir dir;
        const ByteString target = dir / "a.txt";
        WriteFile(target, "old");
        // The owner first: a change of owner clears setuid and setgid.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        int err = 0;
        EXPECT_EQ(Replace(SystemCalls::Real(), target, {}, "new", err), "") << std::oct << mode;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode << " became " << st.st_mode;
        if (root) {
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
    }

    // An owner and group that cannot be given back: the new file would be
    // the caller's. The window writes into the old file then; the command
    // line replaces it all the same.
    for (const bool intoWhereNeeded : {true, false}) {
        TempDir dir;
        const ByteString target = dir / "a.txt";
        WriteFile(target, "the old contents");
        SystemCalls calls = SystemCalls::Real();
        calls.fchown = [](int, uid_t, gid_t) {
            errno = EPERM;
            return -1;
        };
        FileReplacement::Options options;
        options.intoWhereNeeded = intoWhereNeeded;
        int err = 0;
        FileReplacement file(calls);
        ASSERT_EQ(file.Start(target, options), 0);
        EXPECT_EQ(file.Into(), intoWhereNeeded);
        EXPECT_EQ(Replace(calls, target, options, "new", err), "");
        EXPECT_EQ(ReadFile(target), "new");
    }
}

// A file without an ACL, replaced in a folder whose default ACL would
// give its entries to any new file: it grants no more than before.
TEST(FileReplacement, AFoldersDefaultAclWidensNothing) {
    TempDir dir;
    if (RunProcess("setfacl", {"setfacl", "-d", "-m", "u:nobody:rw", dir.path()}).status != 0)
        GTEST_SKIP() << "setfacl refused a default ACL here";
    const ByteString target = dir / "a.txt";
    WriteFile(target, "old");
    ::removexattr(target.c_str(), "system.posix_acl_access");  // as made before the ACL
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    int err = 0;
    EXPECT_EQ(Replace(SystemCalls::Real(), target, {}, "new", err), "");
    EXPECT_LT(::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0), 0)
        << "the replaced file took the folder's entries";
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

}  // namespace
