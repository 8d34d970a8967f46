#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "cli/Batch.h"
#include "cli/CliMain.h"
#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

ByteString Data(const ByteString& name) {
    return ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) + "/" + name);
}

// Everything below `root`: the relative name of each entry, with "/" after
// a folder and "@" after a link, mapped to a regular file's contents.
std::map<ByteString, ByteString> Tree(const ByteString& root) {
    std::map<ByteString, ByteString> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const ByteString name = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_symlink())
            tree[name + "@"] = {};
        else if (entry.is_directory())
            tree[name + "/"] = {};
        else if (entry.is_regular_file())
            tree[name] = ReadFile(entry.path().string());
    }
    return tree;
}

// What a run on the file alone writes.
ByteString Alone(const ByteString& flag, const ByteString& path) {
    const CliResult r = RunWith({flag, path});
    EXPECT_EQ(r.status, kSuccess) << path;
    return r.out;
}

bool Contains(const ByteString& text, const ByteString& part) {
    return text.find(part) != ByteString::npos;
}

const ByteString kNotUtf8 = "\xB6\xA4\xAA\xE1.txt";  // a BIG5 name

// src/a.txt, src/sub/<BIG5 name>, src/sub/deeper/c.txt, src/empty/.
void MakeSource(const TempDir& dir) {
    for (const char* folder : {"src", "src/sub", "src/sub/deeper", "src/empty"})
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    WriteFile(dir / "src/a.txt", Data("taohuayuan-big5.txt"));
    WriteFile(dir / "src/sub" + "/" + kNotUtf8, Data("taohuayuan-big5.txt") + "\xA5\xBD\n");
    WriteFile(dir / "src/sub/deeper/c.txt", "plain\n");
}

TEST(Folders, RecreatesTheTreeAsSingleFileRunsWouldAndSkipsWhatIsNotRegular) {
    TempDir dir;
    MakeSource(dir);
    ASSERT_EQ(::symlink("a.txt", (dir / "src/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "src/sub/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    // Skipped as asked: named, and the status is still success.
    const CliResult r = RunWith({"-s", "-r", "-d", dir / "out", dir / "src"});
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ziqiao-cli: " + dir / "src/link" +
                         ": a symbolic link, not followed (--follow-links follows it)\n"
                         "ziqiao-cli: " +
                         dir / "src/sub/fifo" +
                         ": not a regular file, skipped\n"
                         "ziqiao-cli: 2 files skipped\n");
    const std::map<ByteString, ByteString> expected = {
        {"src/", ""},
        {"src/a.txt", Alone("-s", dir / "src/a.txt")},
        {"src/empty/", ""},
        {"src/sub/", ""},
        {"src/sub/" + kNotUtf8, Alone("-s", dir / "src/sub/" + kNotUtf8)},
        {"src/sub/deeper/", ""},
        {"src/sub/deeper/c.txt", Alone("-s", dir / "src/sub/deeper/c.txt")},
    };
    EXPECT_EQ(Tree(dir / "out"), expected);
}

// What -r skips as asked is named and changes nothing; a file below that
// could not be converted still makes the status 1.
TEST(Folders, SkippedEntriesKeepTheStatusAFailedFileDoesNot) {
    for (const bool failing : {false, true}) {
        TempDir dir;
        MakeSource(dir);
        ASSERT_EQ(::symlink("a.txt", (dir / "src/link").c_str()), 0);
        ASSERT_EQ(::mkfifo((dir / "src/fifo").c_str(), 0644), 0);
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const ByteString socketPath = dir / "src/sub/socket";
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // A folder where the converted a.txt is to go: that file fails.
        ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
        if (failing) {
            ASSERT_EQ(::mkdir((dir / "out/src").c_str(), 0755), 0);
            ASSERT_EQ(::mkdir((dir / "out/src/a.txt").c_str(), 0755), 0);
        }

        const CliResult r = RunWith({"-s", "-r", "-d", dir / "out", dir / "src"});
        ::close(sock);
        EXPECT_EQ(r.status, failing ? kFileFailed : kSuccess) << r.err;
        for (const char* skipped : {"src/fifo", "src/link", "src/sub/socket"})
            EXPECT_TRUE(Contains(r.err, "ziqiao-cli: " + dir / skipped + ": ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("ziqiao-cli: 3 files skipped\n")) << r.err;
        EXPECT_EQ(Contains(r.err, dir / "out/src/a.txt"), failing) << r.err;
        EXPECT_EQ(ReadFile(dir / "out/src/sub/deeper/c.txt"), "plain\n");
    }
}

TEST(Folders, FollowsLinksOnlyWhenAskedAndNeverRoundALoop) {
    TempDir dir;
    MakeSource(dir);
    ASSERT_EQ(::symlink("a.txt", (dir / "src/link").c_str()), 0);
    ASSERT_EQ(::symlink("..", (dir / "src/sub/up").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    const CliResult r = RunWith({"-s", "-r", "--follow-links", "-d", dir / "out", dir / "src"});
    EXPECT_EQ(r.status, kSuccess);
    EXPECT_EQ(r.err, "ziqiao-cli: " + dir / "src/sub/up" +
                         ": a link to a folder that holds it, not followed again\n"
                         "ziqiao-cli: 1 file skipped\n");
    const std::map<ByteString, ByteString> tree = Tree(dir / "out");
    ASSERT_EQ(tree.count("src/link"), 1u);
    EXPECT_EQ(tree.at("src/link"), Alone("-s", dir / "src/a.txt"));
    EXPECT_EQ(tree.count("src/sub/up/"), 0u);
}

// Folders each reached by two links, one after another: each folder is
// walked once, not once for every path there (2 to the 10th here).
TEST(Folders, FollowedLinksWalkEachFolderOnce) {
    TempDir dir;
    constexpr int kDepth = 10;
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    for (int i = 0; i <= kDepth; ++i)
        ASSERT_EQ(::mkdir((dir / "c" + std::to_string(i)).c_str(), 0755), 0);
    for (int i = 0; i < kDepth; ++i)
        for (const char* link : {"a", "b"})
            ASSERT_EQ(::symlink(("../c" + std::to_string(i + 1)).c_str(),
                                (dir / "c" + std::to_string(i) + "/" + link).c_str()),
                      0);
    WriteFile(dir / "c" + std::to_string(kDepth) + "/f.txt", Data("taohuayuan-big5.txt"));

    const CliResult r = RunWith({"-s", "-r", "--follow-links", "-d", dir / "out", dir / "c0"});
    EXPECT_EQ(r.status, kSuccess);
    // Said as the walk goes: the deepest first.
    ByteString said, path = dir / "c0";
    for (int i = 0; i < kDepth; ++i) {
        said = "ziqiao-cli: " + path + "/b: a folder walked already under another name, " +
               "not walked again\n" + said;
        path += "/a";
    }
    EXPECT_EQ(r.err, said + "ziqiao-cli: " + std::to_string(kDepth) + " files skipped\n");
    std::size_t files = 0;
    for (const auto& [name, contents] : Tree(dir / "out"))
        if (!name.ends_with("/")) {
            ++files;
            EXPECT_EQ(contents, Alone("-s", dir / "c" + std::to_string(kDepth) + "/f.txt"));
        }
    EXPECT_EQ(files, 1u);
}

// A file or folder swapped after the walk, for a link or for another
// folder, is named and skipped: what is converted is what was walked, and
// nothing the links lead to is read or written.
TEST(Folders, WhatIsSwappedAfterTheWalkIsSkipped) {
    for (const bool inPlace : {false, true}) {
        TempDir dir;
        for (const char* folder : {"src", "src/sub", "src/y", "secret", "out"})
            ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        const ByteString big5 = Data("taohuayuan-big5.txt");
        for (const char* name : {"src/a.txt", "src/sub/c.txt", "src/y/d.txt", "src/z.txt"})
            WriteFile(dir / name, big5);
        const ByteString secret = "\xA4\xA4\xA4\xE5 root's own\n";
        WriteFile(dir / "secret/c.txt", secret);
        WriteFile(dir / "secret.txt", secret);
        ASSERT_EQ(::chmod((dir / "secret").c_str(), 0700), 0);
        SystemCalls calls = SystemCalls::Real();
        bool swapped = false;
        calls.read = [&](int fd, void* buffer, std::size_t n) -> ssize_t {
            if (!std::exchange(swapped, true)) {
                const bool done =
                    ::rename((dir / "src/sub").c_str(), (dir / "sub.old").c_str()) == 0 &&
                    ::symlink((dir / "secret").c_str(), (dir / "src/sub").c_str()) == 0 &&
                    ::rename((dir / "src/z.txt").c_str(), (dir / "z.old").c_str()) == 0 &&
                    ::symlink((dir / "secret.txt").c_str(), (dir / "src/z.txt").c_str()) == 0 &&
                    ::rename((dir / "src/y").c_str(), (dir / "y.old").c_str()) == 0 &&
                    ::mkdir((dir / "src/y").c_str(), 0755) == 0;
                EXPECT_TRUE(done);
                WriteFile(dir / "src/y/d.txt", secret);
            }
            return ::read(fd, buffer, n);
        };
        std::vector<ByteString> args = {"-s", "-r", "-j", "1"};
        if (inPlace) {
            args.push_back("--in-place");
        } else {
            args.push_back("-d");
            args.push_back(dir / "out");
        }
        args.push_back(dir / "src");
        const CliResult r = RunWith(args, {}, calls);
        const char* mode = inPlace ? "--in-place" : "-d";
        EXPECT_EQ(r.status, kFileFailed) << mode;
        const ByteString why = ": replaced since its folder was read, skipped\n";
        EXPECT_EQ(r.err, "ziqiao-cli: " + dir / "src/sub/c.txt" + why + "ziqiao-cli: " +
                             dir / "src/y/d.txt" + why + "ziqiao-cli: " + dir / "src/z.txt" + why +
                             "ziqiao-cli: 3 files skipped\n")
            << mode;
        for (const char* name : {"secret/c.txt", "secret.txt", "src/y/d.txt"})
            EXPECT_EQ(ReadFile(dir / name), secret) << mode << ": " << name;
        if (inPlace) {
            EXPECT_NE(ReadFile(dir / "src/a.txt"), big5);
        } else {
            const std::map<ByteString, ByteString> tree = Tree(dir / "out");
            EXPECT_EQ(tree.size(), 4u) << mode;  // src/, a.txt, sub/, y/
            EXPECT_EQ(tree.count("src/a.txt"), 1u);
        }
    }
}

TEST(Folders, InPlaceConvertsEveryRegularFileBelow) {
    TempDir dir;
    MakeSource(dir);
    const ByteString a = Alone("-s", dir / "src/a.txt");
    const ByteString b = Alone("-s", dir / "src/sub/" + kNotUtf8);
    const ByteString c = Alone("-s", dir / "src/sub/deeper/c.txt");
    const CliResult r = RunWith({"-s", "-r", "--in-place", dir / "src"});
    EXPECT_EQ(r.status, kSuccess) << r.err;
    EXPECT_EQ(r.err, "");
    const std::map<ByteString, ByteString> expected = {
        {"a.txt", a},           {"empty/", ""},      {"sub/", ""},
        {"sub/" + kNotUtf8, b}, {"sub/deeper/", ""}, {"sub/deeper/c.txt", c},
    };
    EXPECT_EQ(Tree(dir / "src"), expected);
}

TEST(Folders, ARefusedFileIsCountedAndItsTargetLeftAsItWas) {
    TempDir dir;
    MakeSource(dir);
    WriteFile(dir / "src/utf8.txt", Data("taohuayuan-utf8.txt"));
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "out/src").c_str(), 0755), 0);
    WriteFile(dir / "out/src/utf8.txt", "old");

    const CliResult r = RunWith({"-s", "-r", "-d", dir / "out", dir / "src"});
    EXPECT_EQ(r.status, kSuspicious);
    EXPECT_TRUE(Contains(r.err, "ziqiao-cli: " + dir / "src/utf8.txt" + ": ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("ziqiao-cli: 1 file skipped\n")) << r.err;
    EXPECT_EQ(ReadFile(dir / "out/src/utf8.txt"), "old");
    EXPECT_EQ(ReadFile(dir / "out/src/a.txt"), Alone("-s", dir / "src/a.txt"));
}

// Where a folder of the tree cannot be made, the name and the cause are
// given (another kind of file there is "Not a directory", not "File
// exists"); a root spelled with its separator names what is below it
// with one.
TEST(Folders, AFolderThatCannotBeMadeAndARootWithItsSeparatorAreNamedAsTheyAre) {
    struct Case {
        const char* root;
        const char* inTheWay;            // a file below out/ where a folder goes
        std::vector<const char*> lines;  // each after "ziqiao-cli: ", D the test's folder
        int status;
    };
    const char* const link =
        "D/src/link: a symbolic link, not followed (--follow-links follows it)";
    const Case cases[] = {
        {"src", "src", {"D/out/src: cannot write: Not a directory"}, kFileFailed},
        {"src",
         "src/sub",
         {link, "D/out/src/sub: cannot write: Not a directory",
          "D/out/src/sub/c.txt: cannot write: Not a directory", "1 file skipped"},
         kFileFailed},
        {"src/", nullptr, {link, "1 file skipped"}, kSuccess},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* folder : {"src", "src/sub", "out"})
            ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        WriteFile(dir / "src/a.txt", "a\n");
        WriteFile(dir / "src/sub/c.txt", "c\n");
        ASSERT_EQ(::symlink("a.txt", (dir / "src/link").c_str()), 0);
        const ByteString inTheWay = c.inTheWay != nullptr ? c.inTheWay : "";
        if (inTheWay.starts_with("src/")) {
            ASSERT_EQ(::mkdir((dir / "out/src").c_str(), 0755), 0);
        }
        if (!inTheWay.empty()) WriteFile(dir / "out/" + inTheWay, "");
        const CliResult r = RunWith({"-s", "-r", "-d", dir / "out", dir / c.root});
        ByteString expected;
        for (const ByteString line : c.lines)
            expected +=
                "ziqiao-cli: " + (line.starts_with("D/") ? dir.path() + line.substr(1) : line) +
                "\n";
        EXPECT_EQ(r.status, c.status) << c.root << " " << inTheWay;
        EXPECT_EQ(r.err, expected) << c.root << " " << inTheWay;
    }
}

// -d makes its folder and the missing parents as mkdir -p does, with the
// mode the umask gives; a name in the way is said once and nothing is
// written; a folder given with its separator shows no second one.
TEST(Folders, TheOutputFolderIsMadeWithItsParents) {
    struct Case {
        const char* outputDir;  // below the test's folder
        bool recursive;
        std::vector<const char*> lines;  // each after "ziqiao-cli: ", D the test's folder
        int status;
        std::vector<const char*> made;  // files that hold the converted text
    };
    const Case cases[] = {
        {"new/deeper/out", false, {}, kSuccess, {"new/deeper/out/a.txt"}},
        {"new/deeper/out/", true, {}, kSuccess, {"new/deeper/out/src/a.txt"}},
        {"old/",
         true,
         {"D/old/src/sub: cannot write: Not a directory"},
         kFileFailed,
         {"old/src/a.txt"}},
        {"file/below", false, {"D/file/below: cannot write: Not a directory"}, kFileFailed, {}},
        {"file/below/", true, {"D/file/below/: cannot write: Not a directory"}, kFileFailed, {}},
    };
    const mode_t before = ::umask(027);
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* folder : {"src", "old", "old/src"})
            ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        WriteFile(dir / "src/a.txt", Data("taohuayuan-big5.txt"));
        WriteFile(dir / "old/src/sub", "in the way");
        WriteFile(dir / "file", "a file, not a folder");
        if (c.recursive) {
            ASSERT_EQ(::mkdir((dir / "src/sub").c_str(), 0755), 0);
        }
        const CliResult r = c.recursive
                                ? RunWith({"-s", "-r", "-d", dir / c.outputDir, dir / "src"})
                                : RunWith({"-s", "-d", dir / c.outputDir, dir / "src/a.txt"});
        ByteString expected;
        for (const ByteString line : c.lines)
            expected += "ziqiao-cli: " + dir.path() + line.substr(1) + "\n";
        EXPECT_EQ(r.status, c.status) << c.outputDir;
        EXPECT_EQ(r.err, expected) << c.outputDir;
        for (const ByteString made : c.made) {
            EXPECT_EQ(ReadFile(dir / made), Alone("-s", dir / "src/a.txt")) << made;
        }
        for (const ByteString folder : {"new", "new/deeper", "new/deeper/out"}) {
            struct stat st {};
            if (::stat((dir / folder).c_str(), &st) == 0) {
                EXPECT_EQ(st.st_mode & 07777, 0750u) << c.outputDir << " " << folder;
            }
        }
        EXPECT_EQ(std::filesystem::exists((dir / "new").c_str()),
                  ByteString(c.outputDir).starts_with("new"))
            << c.outputDir;
    }
    ::umask(before);
}

// The modification time of `path`, in seconds.
void SetTime(const ByteString& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// -u converts what has no target or an older one, as cp -u: with -d, -r
// and -o alike; a target as new or newer is left and named under
// --verbose only, the status unchanged.
TEST(Folders, UpdateConvertsOnlyInputsNewerThanTheirTargets) {
    struct Target {
        const char* input;             // below src/
        std::optional<time_t> target;  // its target's time, none for none; the inputs' is 2000
        bool converted;
    };
    const Target targets[] = {
        {"a-missing.txt", std::nullopt, true},
        {"b-older.txt", 1000, true},
        {"c-same.txt", 2000, false},
        {"d-newer.txt", 3000, false},
    };
    struct Case {
        const char* form;  // -d, -r or -o
        bool verbose;
    };
    for (const Case c : {Case{"-d", false}, Case{"-d", true}, Case{"-r", true}, Case{"-o", true}}) {
        TempDir dir;
        for (const char* folder : {"src", "out", "out/src"})
            ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        const ByteString text = Data("taohuayuan-big5.txt");
        const ByteString out = ByteString(c.form) == "-r" ? dir / "out/src/" : dir / "out/";
        ByteString expectedErr;
        for (const Target& t : targets) {
            WriteFile(dir / "src/" + t.input, text);
            SetTime(dir / "src/" + t.input, 2000);
            if (!t.target) continue;
            WriteFile(out + t.input, "old");
            SetTime(out + t.input, *t.target);
            if (!t.converted && c.verbose)
                expectedErr += "ziqiao-cli: " + dir / "src/" + t.input + ": not converted: " + out +
                               t.input + " is not older (--update)\n";
        }
        std::vector<std::vector<ByteString>> runs;
        const ByteString verbose = c.verbose ? "--verbose" : "-q";
        if (ByteString(c.form) == "-r")
            runs.push_back({"-s", "-u", verbose, "-r", "-d", dir / "out", dir / "src"});
        if (ByteString(c.form) == "-d") {
            runs.push_back({"-s", "--update", verbose, "-d", dir / "out"});
            for (const Target& t : targets) runs.back().push_back(dir / "src/" + t.input);
        }
        if (ByteString(c.form) == "-o")
            for (const Target& t : targets)
                runs.push_back({"-s", "-u", verbose, "-o", out + t.input, dir / "src/" + t.input});
        ByteString err;
        for (const std::vector<ByteString>& args : runs) {
            const CliResult r = RunWith(args);
            EXPECT_EQ(r.status, kSuccess) << c.form;
            err += r.err;
        }
        EXPECT_EQ(err, expectedErr) << c.form;
        for (const Target& t : targets)
            EXPECT_EQ(ReadFile(out + t.input) == "old", !t.converted) << c.form << " " << t.input;
        EXPECT_EQ(ReadFile(out + "a-missing.txt"), Alone("-s", dir / "src/a-missing.txt"));
    }
}

// A rerun after a partial failure converts only what is left: the targets
// made the first time are not written again.
TEST(Folders, UpdateAfterAFailureDoesOnlyWhatIsLeft) {
    TempDir dir;
    for (const char* folder : {"src", "out"}) ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    const ByteString text = Data("taohuayuan-big5.txt");
    WriteFile(dir / "src/a.txt", text);
    WriteFile(dir / "src/b.txt", "\xFF\xFF not BIG5");
    const std::vector<ByteString> args = {"-s", "-u", "-j",        "1",
                                          "-r", "-d", dir / "out", dir / "src"};
    EXPECT_EQ(RunWith(args).status, kSuspicious);
    EXPECT_EQ(NamesIn(dir / "out/src"), std::vector<ByteString>{"a.txt"});
    WriteFile(dir / "src/b.txt", text);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "out/src/a.txt").c_str(), &before), 0);
    const CliResult r = RunWith(args);
    EXPECT_EQ(r.status, kSuccess) << r.err;
    EXPECT_EQ(r.err, "");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "out/src/a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a.txt was written again";
    EXPECT_EQ(ReadFile(dir / "out/src/b.txt"), Alone("-s", dir / "src/b.txt"));
}

TEST(Folders, UsageNeedsAPlaceForTheTree) {
    const std::initializer_list<ByteString> cases[] = {
        {"-s", "-r", "src"},
        {"-s", "-r", "-o", "x", "src"},
        {"-s", "--follow-links", "-d", "out", "src"},
        {"-s", "-u", "--in-place", "a.txt"},
        {"-s", "-u", "a.txt"},
        {"-s", "-u", "-o", "-", "a.txt"},
    };
    for (const auto& args : cases) {
        const CliResult r = RunWith(args);
        EXPECT_EQ(r.status, kUsage) << ::testing::PrintToString(std::vector<ByteString>(args));
    }
}

// Many files: each target of a batch is as it was or wholly new, whichever
// step of the batch fails, and no temporary file is left.
TEST(Folders, AFailureInABatchLeavesEachTargetOldOrWhollyNew) {
    struct Case {
        const char* what;
        std::function<void(SystemCalls&, int& count)> fail;
        std::vector<bool> replaced;  // of a.txt, b.txt, c.txt
        const char* step;            // what the message says failed
    };
    const Case cases[] = {
        {"the second rename fails",
         [](SystemCalls& calls, int& count) {
             calls.rename = [&count](const char* from, const char* to) {
                 if (++count == 2) {
                     errno = EIO;
                     return -1;
                 }
                 return ::rename(from, to);
             };
         },
         {true, false, true},
         "cannot put in place"},
        {"the sync of the batch fails",
         [](SystemCalls& calls, int&) {
             calls.syncfs = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         {false, false, false},
         "cannot write"},
        {"closing the second temporary file fails",
         [](SystemCalls& calls, int& count) {
             calls.close = [&count](int fd) {
                 const int closed = ::close(fd);
                 if (++count == 2) {
                     errno = EIO;
                     return -1;
                 }
                 return closed;
             };
         },
         {true, false, true},
#ifdef __linux__
         "cannot put in place"},  // an unnamed temporary is closed once named there
#else
         "cannot write"},
#endif
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ByteString names[] = {"a.txt", "b.txt", "c.txt"};
        ASSERT_EQ(::mkdir((dir / "in").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
        // One file after another, so that "the second" is the second.
        std::vector<ByteString> args = {"-s", "-j", "1", "-d", dir / "out"};
        for (const ByteString& name : names) {
            WriteFile(dir / "in/" + name, Data("taohuayuan-big5.txt") + name);
            WriteFile(dir / "out/" + name, "old " + name);
            args.push_back(dir / "in/" + name);
        }
        SystemCalls calls = SystemCalls::Real();
        int count = 0;
        c.fail(calls, count);
        const CliResult r = RunWith(args, {}, calls);
        EXPECT_EQ(r.status, kFileFailed) << c.what;
        for (std::size_t i = 0; i < 3; ++i) {
            const ByteString now = ReadFile(dir / "out/" + names[i]);
            EXPECT_EQ(now, c.replaced[i] ? Alone("-s", dir / "in/" + names[i]) : "old " + names[i])
                << c.what << ": " << names[i];
            EXPECT_EQ(Contains(r.err, dir / "out/" + names[i]), !c.replaced[i])
                << c.what << ": " << r.err;
            if (!c.replaced[i]) {
                EXPECT_TRUE(Contains(r.err, dir / "out/" + names[i] + ": " + c.step + ": "))
                    << c.what << ": " << r.err;
            }
        }
        EXPECT_EQ(NamesIn(dir / "out"), (std::vector<ByteString>{"a.txt", "b.txt", "c.txt"}))
            << c.what;
    }
}

// A disk that fills up while a batch holds files: what the batch holds goes
// in place, which frees the old files' room, and the file is tried again
// alone rather than failed.
TEST(Folders, AFullDiskInABatchTriesTheFileAgainAlone) {
    TempDir dir;
    const ByteString names[] = {"a.txt", "b.txt", "c.txt"};
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    std::vector<ByteString> args = {"-s", "-j", "1", "-d", dir / "out"};
    for (const ByteString& name : names) {
        WriteFile(dir / name, Data("taohuayuan-big5.txt") + name);
        WriteFile(dir / "out/" + name, "old " + name);
        args.push_back(dir / name);
    }
    SystemCalls calls = SystemCalls::Real();
    // The second file's first write finds the disk full, once.
    int writes = 0;
    calls.write = [&writes](int fd, const void* data, std::size_t n) -> ssize_t {
        if (fd > 2 && ++writes == 2) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, n);
    };
    const CliResult r = RunWith(args, {}, calls);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const ByteString& name : names)
        EXPECT_EQ(ReadFile(dir / "out/" + name), Alone("-s", dir / name)) << name;
    EXPECT_EQ(NamesIn(dir / "out"), (std::vector<ByteString>{"a.txt", "b.txt", "c.txt"}));
}

// Another program edits, replaces or removes a target while its new
// contents are synced (for one file, during the temporary's fsync; for a
// batch, during its sync): left as that program left it, and said.
TEST(Folders, ATargetChangedWhileConvertedIsLeftAsItIs) {
    const struct {
        const char* change;
        std::function<void(const ByteString&)> act;
    } changes[] = {
        {"edited", [](const ByteString& p) { WriteFile(p, "another program's text"); }},
        {"replaced",
         [](const ByteString& p) {
             WriteFile(p + ".new", "another program's text");
             std::filesystem::rename(p + ".new", p);
         }},
        {"removed", [](const ByteString& p) { std::filesystem::remove(p); }},
    };
    for (const auto& c : changes) {
        for (const bool batch : {false, true}) {
            const ByteString what = ByteString(c.change) + (batch ? ", in a batch" : "");
            TempDir dir;
            WriteFile(dir / "a.txt", Data("taohuayuan-big5.txt"));
            WriteFile(dir / "b.txt", Data("taohuayuan-big5.txt"));
            const ByteString target = batch ? dir / "out/a.txt" : dir / "out.txt";
            ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
            WriteFile(target, "old");
            SystemCalls calls = SystemCalls::Real();
            bool done = false;
            const auto act = [&] {
                if (!std::exchange(done, true)) c.act(target);
            };
            calls.fsync = [&](int fd) {
                if (!batch) act();
                return ::fsync(fd);
            };
            calls.syncfs = [&](int fd) {
                act();
                return ::syncfs(fd);
            };
            const std::vector<ByteString> args =
                batch ? std::vector<ByteString>{"-s",        "-j",          "1",          "-d",
                                                dir / "out", dir / "a.txt", dir / "b.txt"}
                      : std::vector<ByteString>{"-s", "-o", target, dir / "a.txt"};
            const CliResult r = RunWith(args, {}, calls);
            EXPECT_EQ(r.status, kFileFailed) << what;
            EXPECT_EQ(r.err,
                      "ziqiao-cli: " + target + ": changed while it was converted; left as it is\n")
                << what;
            if (ByteString(c.change) == "removed")
                EXPECT_FALSE(Exists(target)) << what;
            else
                EXPECT_EQ(ReadFile(target), "another program's text") << what;
            if (batch) {
                EXPECT_EQ(ReadFile(dir / "out/b.txt"), Alone("-s", dir / "b.txt")) << what;
            }
            // Beside the target: the inputs and the output folder, or the other output.
            const bool removed = ByteString(c.change) == "removed";
            EXPECT_EQ(NamesIn(batch ? dir / "out" : dir.path()).size(),
                      (batch ? 1u : 3u) + !removed)
                << what << ": a temporary file left";
        }
    }
}

// The output folder moved away while a batch waits for its sync: the
// target that was there went with it, the new one has no folder left, and
// the moved folder holds only what it held.
TEST(Folders, AnOutputFolderMovedAwayKeepsNothingOfTheBatch) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    std::vector<ByteString> args = {"-s", "-j", "1", "-d", dir / "out"};
    for (const ByteString name : {"a.txt", "b.txt"}) {
        WriteFile(dir / name, Data("taohuayuan-big5.txt"));
        args.push_back(dir / name);
    }
    WriteFile(dir / "out/a.txt", "old");
    SystemCalls calls = SystemCalls::Real();
    calls.syncfs = [&](int fd) {
        std::filesystem::rename(dir / "out", dir / "moved");
        return ::syncfs(fd);
    };
    const CliResult r = RunWith(args, {}, calls);
    EXPECT_EQ(r.status, kFileFailed);
    EXPECT_TRUE(Contains(r.err, "ziqiao-cli: " + dir / "out/a.txt" +
                                    ": changed while it was converted; left as it is\n"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "ziqiao-cli: " + dir / "out/b.txt" +
                                    ": no folder to write it in: " + std::strerror(ENOENT) + "\n"))
        << r.err;
    EXPECT_EQ(NamesIn(dir / "moved"), std::vector<ByteString>{"a.txt"});
    EXPECT_EQ(ReadFile(dir / "moved/a.txt"), "old");
}

// The syncs a run makes: two per batch (the new contents before the
// renames, the renames after them), or none at all under --no-sync.
TEST(Folders, ManyFilesAreSyncedOncePerBatch) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    constexpr int kFiles = 130;  // more than one batch holds
    for (int i = 0; i < kFiles; ++i)
        WriteFile(dir / "src/" + std::to_string(i), "file " + std::to_string(i));
    struct Case {
        std::vector<ByteString> extra;
        int syncfs;
        int fsync;  // of files; folders are synced with their file system
    };
    const Case cases[] = {{{}, 4, 0}, {{"--no-sync"}, 0, 0}};
    for (const Case& c : cases) {
        int syncfs = 0, fsync = 0;
        SystemCalls calls = SystemCalls::Real();
        calls.syncfs = [&](int fd) {
            ++syncfs;
            return ::syncfs(fd);
        };
        calls.fsync = [&](int fd) {
            ++fsync;
            return ::fsync(fd);
        };
        std::vector<ByteString> args = {"-s", "-r", "-d", dir / "out", dir / "src"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliResult r = RunWith(args, {}, calls);
        EXPECT_EQ(r.status, kSuccess) << r.err;
        EXPECT_EQ(syncfs, c.syncfs);
        EXPECT_EQ(fsync, c.fsync);
        EXPECT_EQ(NamesIn(dir / "out/src").size(), static_cast<std::size_t>(kFiles));
        EXPECT_EQ(ReadFile(dir / "out/src/129"), Alone("-s", dir / "src/129"));
    }
}

// While one batch is synced the other threads go on converting into the
// next one, and still no second flush starts before the first ended.
TEST(Folders, FilesAreConvertedWhileABatchIsSynced) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        WriteFile(dir / "src/" + std::to_string(i), "file " + std::to_string(i));
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    std::atomic<std::size_t> writes{0};
    std::atomic<std::size_t> seenDuringFirst{0};
    std::atomic<std::size_t> writtenAtMost{0};
    std::atomic<bool> first{true};
    SystemCalls calls = SystemCalls::Real();
    calls.write = [&](int fd, const void* buffer, std::size_t count) {
        ++writes;
        return ::write(fd, buffer, count);
    };
    calls.syncfs = [&](int fd) {
        const int now = ++inFlight;
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
        }
        if (first.exchange(false)) {
            // More files written than one batch and the threads' own hold:
            // the next batch filled meanwhile. Bounded, so a regression
            // fails rather than hangs.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (writes < CommitBatch::kMaxFiles + 40 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seenDuringFirst = writes.load();
            // A while more: the next batch, once full, waits for this one,
            // each thread with its own file written.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            writtenAtMost = writes.load();
        }
        const int result = ::syncfs(fd);
        --inFlight;
        return result;
    };
    const CliResult r = RunWith({"-s", "-r", "-j", "3", "-d", dir / "out", dir / "src"}, {}, calls);
    EXPECT_EQ(r.status, kSuccess) << r.err;
    EXPECT_GE(seenDuringFirst.load(), CommitBatch::kMaxFiles + 40);
    EXPECT_LE(writtenAtMost.load(), 2 * CommitBatch::kMaxFiles + 3);
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(NamesIn(dir / "out/src").size(), static_cast<std::size_t>(kFiles));
    for (const char* name : {"0", "151", "299"})
        EXPECT_EQ(ReadFile(dir / "out/src/" + name), Alone("-s", dir / "src/" + name)) << name;
}

}  // namespace
}  // namespace ziqiao::cli::test

namespace ziqiao::cli::test {
namespace {

// Several files at once write what one after another writes, and say it in
// the same order, whole lines each.
TEST(Folders, FilesAtOnceWriteWhatOneAfterAnotherWrites) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0755), 0);
    const ByteString big5 = Data("taohuayuan-big5.txt");
    for (int i = 0; i < 40; ++i) {
        const ByteString folder = dir / "src/" + std::to_string(i % 4);
        ::mkdir(folder.c_str(), 0755);
        // Some lose a character, one is refused, one is not clean BIG5.
        // Cut at a line end, so that only what is added below is unclean.
        const std::size_t cut = big5.find('\n', big5.size() * static_cast<std::size_t>(i) / 40);
        ByteString text = big5.substr(0, cut);
        if (i % 7 == 0) text += "\xC9\x4E";
        if (i == 13) text = Data("taohuayuan-utf8.txt");
        if (i == 21) text += "\xA4";
        WriteFile(folder + "/" + std::to_string(i), text + "\n");
    }
    ASSERT_EQ(::symlink("0", (dir / "src/link").c_str()), 0);
    std::map<ByteString, ByteString> trees[2];
    CliResult runs[2];
    const ByteString jobs[] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        const ByteString out = dir / "out" + jobs[k];
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        runs[k] = RunWith({"-s", "-r", "-j", jobs[k], "-d", out, dir / "src"});
        trees[k] = Tree(out);
    }
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[0].status, kSuspicious);  // the refused ones; the link is only named
    ByteString said = runs[1].err;
    for (std::size_t at; (at = said.find(dir / "out4")) != ByteString::npos;)
        said.replace(at, (dir / "out4").size(), dir / "out1");
    EXPECT_EQ(said, runs[0].err);
    EXPECT_TRUE(Contains(runs[0].err, " lost")) << runs[0].err;
    EXPECT_EQ(trees[1], trees[0]);
    EXPECT_EQ(trees[0].size(), 4u + 1u + 38u);  // folders, src/, the files not refused

    // In place too: each file as one run on it alone writes it.
    const CliResult inPlace =
        RunWith({"-s", "-r", "--force", "-j", "4", "--in-place", dir / "src/1"});
    EXPECT_EQ(inPlace.status, kSuccess) << inPlace.err;
    for (const auto& [name, contents] : trees[0])
        if (name.starts_with("src/1/") && !name.ends_with("/")) {
            EXPECT_EQ(ReadFile(dir / name), contents) << name;
        }
}

}  // namespace
}  // namespace ziqiao::cli::test
