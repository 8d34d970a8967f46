// Every fault where it can strike, for the window's run and for the command
// line: what the user is told, and what is on disk afterwards. Each test
// prints its rows as a table at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include "cli/CliMain.h"
#include "framework/WinApp.h"
#include "tests/fault/AllocationFaults.h"
#include "tests/fault/FaultSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ReferenceScan.h"
#include "tests/support/TestTables.h"
#include "text/ConverterCore.h"

namespace {

using ziqiao::MessageBoxRequest;
using namespace ziqiao::fault;
namespace allocation = ziqiao::testing::allocation;

// A line as a plain byte string, whatever kind of string holds it.
template <typename Text>
ByteString Str(const Text& text) {
    // The length is passed along, so a zero byte inside a line does not cut the copy short.
    return ByteString(text.data(), text.size());
}

// BIG5 text with ASCII, tabs and CR LF, about `size` bytes long.
ByteString Big5Text(std::size_t size) {
    // Sixteen bytes: five double-byte codes, four printable or tab bytes between them and CR LF at
    // the end. The codes A6 72 and BB 4F have second bytes in the ASCII range, so a conversion
    // that looked at single bytes would go wrong here.
    const ByteString line = Bytes({0xA4, 0xA4, 0xA4, 0xE5, 0xA6, 0x72, ' ', 'a', 'b', '\t', 0xB0,
                                   0xEA, 0xBB, 0x4F, '\r', '\n'});
    // Whole lines are appended until `size` is reached, so no code is ever cut: 300 gives 19
    // lines, 304 bytes. A multiple of 16 comes out exact, which the rows that compute line numbers
    // depend on.
    ByteString text;
    while (text.size() < size) text += line;
    return text;
}

ByteString IconName(unsigned type) {
    ByteString name;
    // The icon is a value within MB_ICONMASK, not a flag of its own, so it is masked out and
    // compared whole. The system-modal bit is independent and is added behind the name.
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            name = "stop";
            break;
        case MB_ICONEXCLAMATION:
            name = "exclamation";
            break;
        case MB_ICONINFORMATION:
            name = "information";
            break;
        case MB_ICONQUESTION:
            name = "question";
            break;
        default:
            name = "no icon";
            break;
    }
    if ((type & MB_SYSTEMMODAL) != 0) name += ", system-modal";
    return name;
}

ByteString Message(const char* text, const ByteString& path) {
    ByteString message = text;
    // The text must contain "%1": without it find() returns npos and replace() throws
    // std::out_of_range. Just the first one is replaced.
    message.replace(message.find("%1"), 2, path);
    return message;
}

// A big file is compared by its size and modification time, a small one whole.
ByteString Fingerprint(const ByteString& path) {
    struct stat st {};
    // lstat describes a symbolic link itself and not the file it leads to, so replacing a link by
    // a file shows as a change.
    if (::lstat(path.c_str(), &st) != 0) return "absent";
    // Anything that is no regular file, or is over 4 MiB, is described by mode, size and
    // modification time to the nanosecond, so that the 512 MiB source is never loaded for a
    // comparison.
    if (!S_ISREG(st.st_mode) || st.st_size > (4 << 20))
        return std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    // The prefix keeps a file's contents apart from the word "absent" and from the mode strings
    // above. A file that cannot be read gives the same fingerprint as an empty one.
    return "bytes:" + Contents(path).value_or("");
}

// ---- The window's run -----------------------------------------------------

// What the run left in memory and the boxes it showed, as sent back by a
// child (or taken in the test's own process).
struct WindowRun {
    // The two counts tell how far a run came before memory ran out: RunWindow sets the line count
    // to -1 beforehand, so -1 afterwards means that the split never delivered its result.
    std::int64_t textLength = 0;
    std::int64_t lineCount = 0;
    // Filled from the armed allocator by the run that lets one allocation fail; RunWindow passes
    // 0.
    std::int64_t allocations = 0;
    ByteString converted;  // "converted" where the run came back so; empty where it failed
    std::vector<std::pair<ByteString, unsigned>> boxes;
    ByteString failure;  // how a child ended, if not cleanly
};

// Flattens a run into strings so that a child can send it back. Four fields are fixed, in the
// order length, lines, allocations, "converted" or empty; after them comes one pair of text and
// type for each box. Decode reads by position, so both must change together.
std::vector<ByteString> Encode(const ziqiao::ConverterCore& core, bool converted,
                               const ziqiao::RecordingMessageBox& boxes, std::int64_t allocations) {
    std::vector<ByteString> fields = {std::to_string(core.GetTextLength()),
                                      std::to_string(core.GetLineCount()),
                                      std::to_string(allocations), converted ? "converted" : ""};
    for (const MessageBoxRequest& box : boxes.shown) {
        fields.push_back(box.text);
        fields.push_back(std::to_string(box.type));
    }
    return fields;
}

WindowRun Decode(const ChildResult& child) {
    WindowRun run;
    // A child that was killed, or that sent less than the four fixed fields, has no result to
    // parse. Only `failure` is set then, and the counts keep their zeros.
    if (!child.Clean() || child.fields.size() < 4) {
        run.failure = child.Describe();
        return run;
    }
    run.textLength = std::stoll(child.fields[0]);
    run.lineCount = std::stoll(child.fields[1]);
    run.allocations = std::stoll(child.fields[2]);
    run.converted = child.fields[3];
    // The step of two follows the text and type pairs that Encode writes; the bound keeps a last
    // field without its partner from being read past the end.
    for (std::size_t i = 4; i + 1 < child.fields.size(); i += 2)
        run.boxes.emplace_back(child.fields[i],
                               static_cast<unsigned>(std::stoul(child.fields[i + 1])));
    return run;
}

// Base of both matrices. googletest makes a new fixture for each test, so `dir` and `t` are fresh,
// while the rows are static and gather across the tests of a suite until its teardown prints them.
class FaultMatrix : public ::testing::Test {
protected:
    // Each suite prints the rows of its own tests.
    static void TearDownTestSuite() {
        // With a filter that leaves no rows there is no table to print.
        if (Rows().empty()) return;
        std::cout << "\nFault matrix (" << (kAddressSanitizer ? "sanitizer build" : "default build")
                  << ")\n";
        PrintMatrix(std::cout, Rows());
        // The derived suite uses the same vector, so rows left here would be printed again under
        // its heading.
        Rows().clear();
    }
    static std::vector<MatrixRow>& Rows() {
        static std::vector<MatrixRow> rows;
        return rows;
    }
    void Record(MatrixRow row) {
        // The temporary folder's name differs from run to run; replacing it keeps the printed
        // table comparable.
        row.outcome = ReplaceAll(row.outcome, dir.path(), "<tmp>");
        // ADD_FAILURE does not leave the test, so the row is still entered below and the remaining
        // faults are still tried.
        if (row.result == MatrixRow::Fail)
            ADD_FAILURE() << row.fault << " (" << row.program << "): " << row.outcome
                          << " | source " << row.source << " | target " << row.target;
        Rows().push_back(std::move(row));
    }
    // A fault this machine cannot produce becomes a row of its own with the reason. The test goes
    // on instead of being skipped as a whole, so the table shows what was not checked.
    void Skip(const ByteString& fault, const ByteString& program, const ByteString& reason) {
        Record({fault, program, "not produced: " + reason, "-", "-", MatrixRow::Skipped});
    }

    // Chooses the files in the window and runs its command: in this process,
    // or in a child that `setup` prepares first (limits, dropped rights).
    // `chosen` runs between choosing the files and pressing "转换".
    WindowRun RunWindow(const ByteString& source, const ByteString& target,
                        const std::function<void()>& setup = {},
                        const std::function<void()>& chosen = {}) {
        // The core is filled in before a child is made, so `setup` cannot disturb these steps:
        // descriptor limits or dropped rights come into force just before the command runs.
        ziqiao::ConverterCore core;
        core.SetTableSource(FixedTables(t.tables));
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
        core.m_nLineCount = -1;  // tells whether the split came back
        if (chosen) chosen();
        auto run = [&](std::vector<ByteString>& fields) {
            // The boxes belong to the fixture and outlive one run; left over from an earlier row
            // they would be counted as this one's.
            t.boxes.shown.clear();
            // Set inside the command, so it stays false both when the run returns another outcome
            // and when it is left by an exception.
            bool converted = false;
            ziqiao::DispatchCommand(
                [&] { converted = core.RunConversion() == ziqiao::RunOutcome::Converted; });
            fields = Encode(core, converted, t.boxes, 0);
        };
        // Without a setup nothing harms the test process, so the run happens here. Its fields are
        // wrapped as those of a child that exited with 0, and both ways share Decode.
        if (!setup) {
            std::vector<ByteString> fields;
            run(fields);
            ChildResult self;
            self.exited = true;
            self.status = 0;
            self.fields = std::move(fields);
            return Decode(self);
        }
        // What `setup` does to the process, such as a lowered limit or a given-up capability, ends
        // with the child. The core's changes stay there too, so the counts must come back as
        // fields.
        return Decode(InChild([&](std::vector<ByteString>& fields) {
            setup();
            run(fields);
        }));
    }

    ByteString Outcome(const WindowRun& run) const {
        // A broken child is reported alone, since its other members hold nothing. Otherwise the
        // word "converted" and the boxes are joined by " + ", for example "converted + text
        // [stop]", so that success with a message on top is visible in the table.
        if (!run.failure.empty()) return "child " + run.failure;
        if (run.boxes.empty()) return run.converted.empty() ? "no message" : run.converted;
        ByteString text = run.converted;
        for (const auto& [message, type] : run.boxes) {
            if (!text.empty()) text += " + ";
            text += message + " [" + IconName(type) + "]";
        }
        return text;
    }

    ConversionTable big5ToGb() const { return t.tables.big5ToGb; }

    TempDir dir;
    TestTables t;
};

// One fault for the window's run. The two descriptor rows differ by one: a limit at the lowest
// free number leaves nothing for the source, while one more lets the source open and stops the run
// at the target.
struct WindowCase {
    const char* fault;
    // Sets the files up and returns {source, target, path in the message}.
    std::function<std::array<ByteString, 3>(const TempDir&)> prepare;
    const char* text;  // the cause's text
    // What must be on disk afterwards, judged by StateOf from the target's contents before and
    // after and the complete conversion.
    TargetState::Kind target;
    // For a fault that only a child can suffer; null runs in this process.
    std::function<void()> childSetup = {};
    // Whether the machine can produce the fault; the reason when it cannot.
    std::function<ByteString(const TempDir&)> producible = {};
    bool held = false;      // another process holds the named file during the run
    bool vanishes = false;  // the source is there when chosen, gone when the run starts
};

const char* kOldTarget = "old target\r\n";

// In: dir/in.txt with BIG5 text; out: dir/out.txt with old contents.
std::array<ByteString, 3> Usual(const TempDir& dir, const ByteString& source,
                                const ByteString& target, const ByteString& named) {
    // Files already there are kept, so a case may write its own in.txt first and call this for the
    // rest. The three paths are passed through unchanged; several cases call it for the files
    // alone and ignore the result.
    if (!Exists(dir / "in.txt")) WriteFile(dir / "in.txt", Big5Text(300));
    if (!Exists(dir / "out.txt")) WriteFile(dir / "out.txt", kOldTarget);
    return {source, target, named};
}

TEST_F(FaultMatrix, WindowRun) {
    // A file owned by root that no one may read or write, for a process that
    // cannot override permission bits.
    auto lockedUp = [](const ByteString& path, const ByteString& contents) {
        // The contents are written before the mode drops to 0, because afterwards the writer
        // itself might not be able to open the file.
        WriteFile(path, contents);
        ::chmod(path.c_str(), 0);
    };
    // Asks the system instead of assuming: a child gives up the override and tries to open a file
    // of mode 0000. An empty answer means the fault can be produced; otherwise the text becomes
    // the reason in the skipped rows. The child is needed because the dropped right would be gone
    // for the rest of the test.
    const ByteString unreadableWhy = [&] {
        const ChildResult probe = InChild([&](std::vector<ByteString>& fields) {
            lockedUp(dir / "probe", "x");
            const bool dropped = DropPermissionOverride();
            const int fd = ::open((dir / "probe").c_str(), O_RDONLY);
            fields.push_back(!dropped  ? "cannot drop CAP_DAC_OVERRIDE"
                             : fd >= 0 ? "mode 0000 still opens without CAP_DAC_OVERRIDE"
                                       : "");
        });
        ::unlink((dir / "probe").c_str());
        // A child that ended before it sent its field counts as a reason too, so the rows are
        // skipped with its description.
        return probe.fields.empty() ? "probe child " + probe.Describe() : probe.fields[0];
    }();

    const std::vector<WindowCase> cases = {
        {"source missing",
         [](const TempDir& d) {
             return Usual(d, d / "missing.txt", d / "out.txt", d / "missing.txt");
         },
         "没有找到 %1。", TargetState::Untouched},
        {"source in a missing folder",
         [](const TempDir& d) {
             // A missing folder has a message of its own, different from that of a missing file in
             // an existing folder.
             return Usual(d, d / "nowhere/in.txt", d / "out.txt", d / "nowhere/in.txt");
         },
         "%1 中包含无效的路径。", TargetState::Untouched},
        {"source is a folder",
         [](const TempDir& d) {
             ::mkdir((d / "folder").c_str(), 0755);
             return Usual(d, d / "folder", d / "out.txt", d / "folder");
         },
         "对 %1 的存取被拒绝。", TargetState::Untouched},
        {"source unreadable (mode 0000)",
         [&](const TempDir& d) {
             lockedUp(d / "secret.txt", Big5Text(100));
             return Usual(d, d / "secret.txt", d / "out.txt", d / "secret.txt");
         },
         "对 %1 的存取被拒绝。", TargetState::Untouched, [] { DropPermissionOverride(); },
         [&](const TempDir&) { return unreadableWhy; }},
        {"source read fails (EIO)",
         [](const TempDir& d) {
             // This file opens without an error, but reading at its start fails with EIO because
             // address 0 is not mapped. That gives a true read error after a successful open.
             return Usual(d, "/proc/self/mem", d / "out.txt", "/proc/self/mem");
         },
         "在对 %1 进行访问时发生了一个不明错误。", TargetState::Untouched},
        {"source held by another process",
         [](const TempDir& d) { return Usual(d, d / "in.txt", d / "out.txt", d / "in.txt"); },
         "在存取 %1 时发生共享违例。",
         TargetState::Untouched,
         {},
         {},
         true},
        {"source vanished after it was chosen",
         [](const TempDir& d) {
             // The file has to exist here so that it can be chosen; the loop removes it in the
             // `chosen` step, before the command starts.
             WriteFile(d / "gone.txt", Big5Text(100));
             return Usual(d, d / "gone.txt", d / "out.txt", d / "gone.txt");
         },
         "没有找到 %1。",
         TargetState::Untouched,
         {},
         {},
         false,
         true},
        {"source: no descriptor left (EMFILE)",
         [](const TempDir& d) { return Usual(d, d / "in.txt", d / "out.txt", d / "in.txt"); },
         "无法打开 %1 因为太多文件已被打开。", TargetState::Untouched,
         [] { LimitDescriptors(LowestFreeDescriptor()); }},
        {"target in a missing folder",
         [](const TempDir& d) {
             return Usual(d, d / "in.txt", d / "nowhere/out.txt", d / "nowhere/out.txt");
         },
         "%1 中包含无效的路径。", TargetState::Absent},
        {"target is a folder",
         [](const TempDir& d) {
             ::mkdir((d / "folder").c_str(), 0755);
             return Usual(d, d / "in.txt", d / "folder", d / "folder");
         },
         "对 %1 的存取被拒绝。", TargetState::Untouched},
        {"target on a full device (/dev/full)",
         [](const TempDir& d) { return Usual(d, d / "in.txt", "/dev/full", "/dev/full"); },
         "在存取 %1 时磁盘已满。", TargetState::Empty},
        {"target held by another process",
         [](const TempDir& d) { return Usual(d, d / "in.txt", d / "out.txt", d / "out.txt"); },
         "在存取 %1 时发生共享违例。",
         TargetState::Untouched,
         {},
         {},
         true},
        {"target is the source",
         [](const TempDir& d) { return Usual(d, d / "in.txt", d / "in.txt", d / "in.txt"); },
         "在存取 %1 时发生共享违例。", TargetState::Untouched},
        {"target is the source, spelt ./",
         [](const TempDir& d) { return Usual(d, d / "in.txt", d / "./in.txt", d / "./in.txt"); },
         "在存取 %1 时发生共享违例。", TargetState::Untouched},
        {"target is the source, by a hard link",
         [](const TempDir& d) {
             Usual(d, {}, {}, {});
             ::link((d / "in.txt").c_str(), (d / "hard.txt").c_str());
             // The message must name the target as the user gave it, here the link's name,
             // although the file behind it is the source. The same goes for the symbolic link and
             // the "./" spelling.
             return std::array<ByteString, 3>{d / "in.txt", d / "hard.txt", d / "hard.txt"};
         },
         "在存取 %1 时发生共享违例。", TargetState::Untouched},
        {"target is the source, by a symbolic link",
         [](const TempDir& d) {
             Usual(d, {}, {}, {});
             ::symlink((d / "in.txt").c_str(), (d / "soft.txt").c_str());
             return std::array<ByteString, 3>{d / "in.txt", d / "soft.txt", d / "soft.txt"};
         },
         "在存取 %1 时发生共享违例。", TargetState::Untouched},
        {"target read-only (mode 0444)",
         [](const TempDir& d) {
             Usual(d, {}, {}, {});
             ::chmod((d / "out.txt").c_str(), 0444);
             // The window refuses a read-only target. The command line's row for the same file,
             // run with --force, expects it to be replaced.
             return std::array<ByteString, 3>{d / "in.txt", d / "out.txt", d / "out.txt"};
         },
         "对 %1 的存取被拒绝。", TargetState::Untouched, [] { DropPermissionOverride(); },
         [&](const TempDir&) { return unreadableWhy; }},
        {"target: no descriptor left (EMFILE)",
         [](const TempDir& d) { return Usual(d, d / "in.txt", d / "out.txt", d / "out.txt"); },
         "无法打开 %1 因为太多文件已被打开。", TargetState::Untouched,
         [] { LimitDescriptors(LowestFreeDescriptor() + 1); }},
    };

    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts from an empty folder. Files and modes of the case before, such as a
        // mode 0000 source or an extra link, would otherwise change what the next one meets.
        std::filesystem::remove_all(dir.path());
        ::mkdir(dir.path().c_str(), 0700);
        // Asked before `prepare`, so a case that cannot work here leaves nothing behind.
        if (c.producible) {
            if (const ByteString why = c.producible(dir); !why.empty()) {
                Skip(c.fault, "window", why);
                continue;
            }
        }
        const auto [source, target, named] = c.prepare(dir);
        std::optional<LockHolder> holder;
        // The lock is taken after `prepare`, since the named file must exist first, and is held
        // until the run has ended.
        if (c.held) holder.emplace(named);

        // For the vanishing source the wanted state is "absent": it is removed after this line, so
        // a fingerprint taken now could never match.
        const ByteString sourceBefore = c.vanishes ? ByteString("absent") : Fingerprint(source);
        const std::optional<ByteString> targetBefore = Contents(target);
        // Worked out before the run, while the source is sure to be as prepared. A source that
        // cannot be read counts as empty text here; those rows do not expect a complete target.
        const ByteString complete =
            ziqiao::testing::ReferenceRun(big5ToGb(), Contents(source).value_or(""), true);
        const WindowRun run = RunWindow(source, target, c.childSetup, [&] {
            if (c.vanishes) ::unlink(source.c_str());
        });
        // Released before the files are read back, so that the lock plays no part in judging the
        // result.
        holder.reset();

        const bool sourceKept = Fingerprint(source) == sourceBefore;
        const bool device = target == "/dev/full";
        // A device keeps no text to compare, so its state is set by hand to the Empty that the row
        // expects. What decides that row is then the message and the source.
        const TargetState state = device ? TargetState{TargetState::Empty, 0, complete.size()}
                                         : StateOf(Contents(target), targetBefore, complete);
        // Exactly one box with exactly this text and type. A second message, or the right text
        // with another icon, fails the row as well.
        const bool messageRight = run.failure.empty() && run.boxes.size() == 1 &&
                                  run.boxes[0].first == Message(c.text, named) &&
                                  run.boxes[0].second == (MB_OK | MB_ICONSTOP);
        Record(
            {c.fault, "window", Outcome(run),
             sourceKept ? (c.vanishes ? "absent, as when the run began" : "unchanged") : "CHANGED",
             device ? "a device: keeps nothing" : state.Describe(),
             messageRight && sourceKept && state.kind == c.target ? MatrixRow::Pass
                                                                  : MatrixRow::Fail});
    }

    // A FIFO as source or target: refused at once, whether or not anyone is
    // at its other end. In a child with an alarm, so a hang fails the row.
    struct FifoCase {
        // The three rows cover both ends: a FIFO to read from, one to write to that nobody reads,
        // where a blocking open would wait, and one with a reader, where an open for writing would
        // succeed.
        const char* fault;
        bool asSource;
        bool reader;  // someone holds the other end open for reading
    };
    for (const FifoCase& c : {FifoCase{"source is a FIFO", true, false},
                              FifoCase{"target is a FIFO, nobody reading", false, false},
                              FifoCase{"target is a FIFO with a reader", false, true}}) {
        std::filesystem::remove_all(dir.path());
        ::mkdir(dir.path().c_str(), 0700);
        Usual(dir, {}, {}, {});
        const ByteString fifo = dir / "fifo";
        ::mkfifo(fifo.c_str(), 0600);
        // Without O_NONBLOCK this open would itself wait for a writer. It is done before the run
        // so that the target already has its reader.
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const ByteString source = c.asSource ? fifo : dir / "in.txt";
        const ByteString target = c.asSource ? dir / "out.txt" : fifo;
        // SIGALRM after ten seconds ends a child that hangs. `failure` is then not empty, and the
        // row fails instead of the test standing still.
        const WindowRun run = RunWindow(source, target, [] { ::alarm(10); });
        char byte = 0;
        // With no data the non-blocking read gives 0 or -1; a single byte read would prove that
        // the run had begun writing into the FIFO.
        const bool nothingSent = reader < 0 || ::read(reader, &byte, 1) <= 0;
        if (reader >= 0) ::close(reader);
        // Applies to the row where out.txt is the target. In the other two the FIFO is the target,
        // so the check is passed over.
        const bool oldKept =
            Contents(dir / "out.txt") == std::optional<ByteString>(kOldTarget) || !c.asSource;
        Record({c.fault, "window", Outcome(run), c.asSource ? "a FIFO: nothing read" : "unchanged",
                c.asSource ? (oldKept ? "untouched" : "CHANGED")
                           : (nothingSent ? "a FIFO: nothing written" : "a FIFO: WRITTEN TO"),
                run.failure.empty() && run.boxes.size() == 1 &&
                        run.boxes[0].first == Message("对 %1 的存取被拒绝。", fifo) && oldKept &&
                        nothingSent
                    ? MatrixRow::Pass
                    : MatrixRow::Fail});
    }

    // Who may use a replaced target stays as it was: every mode bit, and no
    // entry of its folder's default ACL that the old file did not have.
    for (const bool window : {true, false}) {
        for (const bool defaultAcl : {false, true}) {
            std::filesystem::remove_all(dir.path());
            ::mkdir(dir.path().c_str(), 0700);
            const ByteString fault = defaultAcl
                                         ? "target without an ACL, in a folder with a default ACL"
                                         : "target with setuid, setgid and sticky (mode 07750)";
            // A default ACL is inherited by files created in the folder, so a replacement file
            // made there would get an entry for nobody that the old target lacked. A system
            // without setfacl or without ACL support gives a skipped row.
            if (defaultAcl &&
                RunProcess("setfacl", {"setfacl", "-d", "-m", "u:nobody:rw", dir.path()}).status !=
                    0) {
                Skip(fault, window ? "window" : "ziqiao-cli", "setfacl refused a default ACL");
                continue;
            }
            // Made after the default ACL was set, so out.txt inherits it as well. The attribute is
            // therefore removed next, and the mode is set after that, to give the old target a
            // state that differs from what its folder hands out.
            Usual(dir, {}, {}, {});
            const ByteString out = dir / "out.txt";
            ::removexattr(out.c_str(), "system.posix_acl_access");
            // 0640 has no bits for others. 07750 adds setuid, setgid and sticky, which the
            // comparison below covers because it masks with 07777 and not just 0777.
            const mode_t mode = defaultAcl ? 0640 : 07750;
            ::chmod(out.c_str(), mode);
            ByteString outcome;
            if (window) {
                outcome = Outcome(RunWindow(dir / "in.txt", out));
            } else {
                const ProgramRun cli = RunProgram(
                    ZIQIAO_CLI_PATH, ProgramCall{{"-s", "--force", "-o", out, dir / "in.txt"},
                                                 {},
                                                 O_WRONLY | O_CREAT | O_TRUNC,
                                                 false,
                                                 {},
                                                 {}});
                outcome = cli.Describe() + (cli.err.empty() ? "" : ": " + cli.err);
            }
            struct stat st {};
            ::stat(out.c_str(), &st);
            // A size of 0 asks for the attribute's length without copying it, so any result that
            // is not negative means that an ACL is there.
            const bool acl = ::getxattr(out.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
            // Needed beside mode and ACL: a target that was never replaced would keep both and
            // pass for the wrong reason.
            const bool replaced = ReadFile(out) != kOldTarget;
            std::ostringstream after;
            after << (replaced ? "replaced" : "NOT REPLACED") << ", mode " << std::oct
                  << (st.st_mode & 07777) << (acl ? ", WITH AN ACL" : "");
            Record({fault, window ? "window" : "ziqiao-cli", outcome, "unchanged", after.str(),
                    replaced && (st.st_mode & 07777) == mode && !acl ? MatrixRow::Pass
                                                                     : MatrixRow::Fail});
        }
    }

    // Killed while it writes (SIGXFSZ under a file-size limit, in a child):
    // the old target is all there, untouched.
    {
        std::filesystem::remove_all(dir.path());
        ::mkdir(dir.path().c_str(), 0700);
        // One MiB is far above the 64 KiB limit set in the child, so the limit is met during the
        // writing.
        WriteFile(dir / "in.txt", Big5Text(1 << 20));
        WriteFile(dir / "out.txt", kOldTarget);
        const WindowRun run = RunWindow(dir / "in.txt", dir / "out.txt", [] {
            // Past this size the kernel sends SIGXFSZ, whose default action ends the process with
            // no chance to clean up. The row therefore expects a killed child and no message box.
            rlimit limit{64 << 10, 64 << 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        // No complete target is expected here, so "-" stands in for the converted text and cannot
        // be mistaken for it.
        const TargetState state = StateOf(Contents(dir / "out.txt"), ByteString(kOldTarget), "-");
        Record({"killed while writing the target (SIGXFSZ at 64 KiB)", "window", Outcome(run),
                "unchanged", state.Describe(),
                run.failure == "killed by signal " + std::to_string(SIGXFSZ) &&
                        state.kind == TargetState::Untouched
                    ? MatrixRow::Pass
                    : MatrixRow::Fail});
    }

    // A write that fails half-way: a file system that fills up. The old
    // target is kept whole.
    std::filesystem::remove_all(dir.path());
    ::mkdir(dir.path().c_str(), 0700);
    const char* fullFault = "target on a file system that fills up (64 KiB tmpfs)";
    SmallTmpfs small(dir / "small", "64k");
    if (!small.Mounted()) {
        Skip(fullFault, "window", small.Reason() + "; the /dev/full row stands for it");
        // This leaves the test and not just the row, because what follows needs the small file
        // system too.
        return;
    }
    // The source lies outside the small file system so that it takes none of the 64 KiB; 200 KiB
    // of text cannot fit there beside anything.
    WriteFile(dir / "in.txt", Big5Text(200 * 1024));
    const ByteString target = small.Path() + "/out.txt";
    WriteFile(target, kOldTarget);
    const ByteString sourceBefore = Fingerprint(dir / "in.txt");
    const ByteString complete =
        ziqiao::testing::ReferenceRun(big5ToGb(), ReadFile(dir / "in.txt"), true);
    const WindowRun run = RunWindow(dir / "in.txt", target);
    const TargetState state = StateOf(Contents(target), ByteString(kOldTarget), complete);
    const bool sourceKept = Fingerprint(dir / "in.txt") == sourceBefore;
    // One name means that the old target stands alone. An unfinished replacement left behind would
    // be a second one.
    const bool noLeftover = NamesIn(small.Path()).size() == 1;
    Record({fullFault, "window", Outcome(run), sourceKept ? "unchanged" : "CHANGED",
            state.Describe() + (noLeftover ? "" : ", A FILE LEFT BESIDE IT"),
            run.boxes.size() == 1 &&
                    run.boxes[0].first == Message("在存取 %1 时磁盘已满。", target) &&
                    run.boxes[0].second == (MB_OK | MB_ICONSTOP) && sourceKept &&
                    state.kind == TargetState::Untouched && noLeftover
                ? MatrixRow::Pass
                : MatrixRow::Fail});

    // The same disk, a target with another hard link, written into rather
    // than replaced, by the window and by --keep-links: the new text fits
    // there once but not twice, so only room reserved before its first byte
    // changes keeps the old text whole.
    ::unlink(target.c_str());
    // 36 KiB is 2304 lines of 16 bytes. The earlier target was removed just before, so that its
    // room counts as free.
    WriteFile(dir / "in36.txt", Big5Text(36 * 1024));
    for (const bool window : {true, false}) {
        const ByteString linked = small.Path() + "/linked.txt";
        const ByteString other = small.Path() + "/other.txt";
        ::unlink(linked.c_str());
        ::unlink(other.c_str());
        // Both names are made anew for each program. `linked` is written first and `other` is then
        // linked to it, so the two are one file with a link count of two.
        WriteFile(linked, kOldTarget);
        ::link(linked.c_str(), other.c_str());
        ByteString outcome;
        bool told = false;
        if (window) {
            const WindowRun linkedRun = RunWindow(dir / "in36.txt", linked);
            outcome = Outcome(linkedRun);
            told = linkedRun.boxes.size() == 1 &&
                   linkedRun.boxes[0].first == Message("在存取 %1 时磁盘已满。", linked);
        } else {
            const ProgramRun cli = RunProgram(
                ZIQIAO_CLI_PATH,
                ProgramCall{{"-s", "--force", "--keep-links", "-o", linked, dir / "in36.txt"},
                            {},
                            O_WRONLY,
                            false,
                            {},
                            {}});
            // The first line is enough for the table; without a newline find() gives npos and the
            // whole text is taken. The check below compares standard error in full.
            outcome = cli.Describe() + ": " + cli.err.substr(0, cli.err.find('\n'));
            told = cli.exited && cli.status == 1 &&
                   cli.err ==
                       "ziqiao-cli: " + linked + ": cannot write: " + std::strerror(ENOSPC) + "\n";
        }
        // Read through both names: a changed `linked` with an old `other` would mean that the file
        // was replaced and the link broken, and a change in both that it was written into.
        const bool kept = ReadFile(linked) == kOldTarget && ReadFile(other) == kOldTarget;
        // The two linked names are all that may be there.
        const bool alone = NamesIn(small.Path()).size() == 2;
        Record({"target with another hard link, on a disk with room for the text once",
                window ? "window" : "ziqiao-cli", outcome, "unchanged",
                ByteString(kept ? "both names untouched" : "CUT SHORT") +
                    (alone ? "" : ", A FILE LEFT BESIDE IT"),
                told && kept && alone ? MatrixRow::Pass : MatrixRow::Fail});
    }
}

// Memory running out in each phase of the run. Under an address-space cap
// (a child process) where the sanitizer allows one, and allocation by
// allocation through the replaced operator new everywhere.
TEST_F(FaultMatrix, WindowRunOutOfMemory) {
    // Lack of memory is reported with another icon than file errors, and as a system-modal box.
    // Both flags are part of the check.
    const unsigned kMemoryBox = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
    auto memoryReported = [&](const WindowRun& run) {
        return run.failure.empty() && run.boxes.size() == 1 && run.boxes[0].first == "内存不足。" &&
               run.boxes[0].second == kMemoryBox;
    };

    // One phase of the run in which memory ends. `budget` is added to what the child has mapped
    // already, so it does not depend on the size of the test program.
    struct CapCase {
        const char* fault;
        std::function<void(const ByteString&)> write;  // the source
        std::uint64_t budget;                          // above what the child maps already
        // What must be on disk when the run has stopped.
        TargetState::Kind target;
        // The run stopped where it should: from what it left in memory.
        std::function<bool(const WindowRun&, std::int64_t sourceSize, std::int64_t lines)> where;
        const char* whereText;
    };
    const CapCase caps[] = {
        {"memory out while reading (512 MiB source, 256 MiB free)",
         [](const ByteString& path) {
             std::ofstream f(path, std::ios::binary);
             // Writing a single byte behind the gap makes a file of 512 MiB and one byte without
             // filling the disk with it. Reading it into memory still needs the full size, twice
             // the 256 MiB allowed.
             f.seekp(512 << 20);
             f.put('x');
         },
         256u << 20, TargetState::Untouched,
         [](const WindowRun& r, std::int64_t, std::int64_t) {
             // The line count is still the -1 from before the run and no text is held, so memory
             // ended before the source was in.
             return r.lineCount == -1 && r.textLength == 0;
         },
         "nothing read, no split"},
        {"memory out while splitting (8 M short lines, 20 MiB free)",
         [](const ByteString& path) {
             ByteString lines;
             // 8 << 20 lines of two bytes make 16 MiB, which fits into the 20 MiB budget. What
             // does not fit is the record of more than eight million lines.
             for (int i = 0; i < (8 << 20); ++i) lines += "a\n";
             WriteFile(path, lines);
         },
         20u << 20, TargetState::Untouched,
         [](const WindowRun& r, std::int64_t size, std::int64_t) {
             // The text in memory is one byte longer than the file once reading is finished, so
             // this length with a line count of -1 places the stop inside the split.
             return r.lineCount == -1 && r.textLength == size + 1;
         },
         "all read, split unfinished"},
        // The output is the lines as they are held: building it asks for no
        // memory, so the last place to run out is the split's widening.
        {"memory out while widening tabs (16 MiB to 127 MiB, 64 MiB free)",
         [](const ByteString& path) {
             ByteString text;
             // 99 tabs and a newline are 100 bytes. At eight columns each the tabs become 792
             // spaces, so a line grows to 793 bytes and 16 MiB to about 127 MiB, beyond the 64 MiB
             // left.
             const ByteString line = ByteString(99, '\t') + "\n";
             while (text.size() < (16u << 20)) text += line;
             WriteFile(path, text);
         },
         64u << 20, TargetState::Untouched,
         [](const WindowRun& r, std::int64_t size, std::int64_t) {
             return r.lineCount == -1 && r.textLength == size + 1;
         },
         "all read, split unfinished"},
    };
    for (const CapCase& c : caps) {
        SCOPED_TRACE(c.fault);
        // The address sanitizer reserves a huge range of addresses for itself, so a cap on the
        // address space would stop the program and not the phase under test.
        if (kAddressSanitizer) {
            Skip(c.fault, "window", kNoAddressLimitReason);
            continue;
        }
        std::filesystem::remove_all(dir.path());
        ::mkdir(dir.path().c_str(), 0700);
        c.write(dir / "in.txt");
        WriteFile(dir / "out.txt", kOldTarget);
        const ByteString sourceBefore = Fingerprint(dir / "in.txt");
        struct stat st {};
        ::stat((dir / "in.txt").c_str(), &st);
        std::int64_t lines = 1;
        // The threshold keeps the 512 MiB source from being loaded into the test process just to
        // count its lines.
        if (st.st_size < (64 << 20)) {
            const ByteString text = ReadFile(dir / "in.txt");
            lines += std::count(text.begin(), text.end(), '\n');
        }
        const std::uint64_t budget = c.budget;
        const WindowRun run =
            RunWindow(dir / "in.txt", dir / "out.txt", [budget] { LimitAddressSpace(budget); });
        const bool sourceKept = Fingerprint(dir / "in.txt") == sourceBefore;
        const TargetState state = StateOf(Contents(dir / "out.txt"), ByteString(kOldTarget), "-");
        // A memory message alone does not tell where the run stopped. Without this check a row
        // could pass although memory ended in an earlier phase than the one it names.
        const bool stopped = c.where(run, st.st_size, lines);
        Record({c.fault, "window",
                Outcome(run) + (stopped ? ByteString("; ") + c.whereText : "; stopped elsewhere"),
                sourceKept ? "unchanged" : "CHANGED", state.Describe(),
                memoryReported(run) && stopped && sourceKept && state.kind == c.target
                    ? MatrixRow::Pass
                    : MatrixRow::Fail});
    }

    // The converters work in place: converting asks for no memory at all,
    // so memory cannot run out there. Shown by failing every allocation.
    {
        ziqiao::ConverterCore core;
        core.SetTableSource(FixedTables(t.tables));
        // Two stretches of mixed text with a line of plain x between them, so that lines with and
        // without double-byte codes are converted.
        const ByteString source = Big5Text(4096) + ByteString(40, 'x') + "\n" + Big5Text(600);
        core.m_strText = source + "\n";
        // The split needs memory, so it is done before every allocation is made to fail.
        core.m_nLineCount = core.SplitLines();
        allocation::FailAll();
        core.ConvertToSimplified();
        core.ConvertToTraditional();
        // Disarmed at once: the reference core, the strings and the row below all allocate and
        // would fail or be counted.
        const std::int64_t asked = allocation::Disarm();

        // A second core with the same text, split but never converted, supplies the lines the
        // reference starts from. The first core's own lines have been overwritten by then.
        ziqiao::ConverterCore expected;
        expected.SetTableSource(FixedTables(t.tables));
        expected.m_strText = source + "\n";
        expected.m_nLineCount = expected.SplitLines();
        bool converted = core.m_nLineCount == expected.m_nLineCount;
        for (std::size_t i = 0; converted && i < core.m_lines.size(); ++i) {
            // The reference goes through the two directions in the order in which the core was
            // called: to simplified, then that result to traditional. Converting the source
            // straight to traditional would give a different expectation.
            const ByteString once =
                ziqiao::testing::ReferenceScan(big5ToGb(), Str(expected.m_lines[i]), true);
            converted = Str(core.m_lines[i]) ==
                        ziqiao::testing::ReferenceScan(t.tables.gbToBig5, once, false);
        }
        // The zero matters as much as the right text: one request that failed and was then ignored
        // would still show up in the count.
        Record({"memory out while converting (every allocation fails)", "window",
                std::to_string(asked) + " allocations asked for; " +
                    std::to_string(core.m_nLineCount) + " lines converted " +
                    (converted ? "as without the fault" : "WRONGLY"),
                "- (lines in memory)", "- (lines in memory)",
                asked == 0 && converted ? MatrixRow::Pass : MatrixRow::Fail});
    }

    // Every allocation of a whole run fails in turn, each in a child of its
    // own: whatever the phase, the report is "内存不足。", the source is kept
    // and the target is absent, empty or complete, never anything between.
    std::filesystem::remove_all(dir.path());
    ::mkdir(dir.path().c_str(), 0700);
    const ByteString source = Big5Text(2000);
    WriteFile(dir / "in.txt", source);
    const ByteString complete = ziqiao::testing::ReferenceRun(big5ToGb(), source, true);
    // Counted as the line breaks plus one, the value the core holds after a finished split: 2000
    // bytes are 125 lines, so 126. The phases below are told apart by it.
    const std::int64_t sourceLines = 1 + std::count(source.begin(), source.end(), '\n');
    auto runFailing = [&](std::int64_t nth) {
        ::unlink((dir / "out.txt").c_str());
        // Built before the allocator is armed, so that setting up the core is neither counted nor
        // made to fail. The numbers from 1 to `total` then belong to the command alone.
        ziqiao::ConverterCore core;
        core.SetTableSource(FixedTables(t.tables));
        core.m_strSourcePath = core.m_strSourceShown = dir / "in.txt";
        core.m_strTargetPath = core.m_strTargetShown = dir / "out.txt";
        core.m_nLineCount = -1;
        return Decode(InChild([&](std::vector<ByteString>& fields) {
            t.boxes.shown.clear();
            // Room for the recorded boxes is taken in advance, so the vector need not grow while
            // an allocation may fail.
            t.boxes.shown.reserve(4);
            allocation::FailNth(nth);
            bool converted = false;
            ziqiao::DispatchCommand(
                [&] { converted = core.RunConversion() == ziqiao::RunOutcome::Converted; });
            // The count is taken before Encode, which builds strings and would otherwise add to it
            // or run into the armed failure.
            const std::int64_t asked = allocation::Disarm();
            fields = Encode(core, converted, t.boxes, asked);
        }));
    };
    // With 0 nothing fails, so this run gives the number of allocations to go through. It must
    // succeed cleanly and write the complete target, or the failures below would prove nothing.
    const WindowRun counted = runFailing(0);
    ASSERT_TRUE(counted.failure.empty()) << counted.failure;
    ASSERT_EQ(counted.converted, "converted");
    ASSERT_TRUE(counted.boxes.empty());
    ASSERT_EQ(ReadFile(dir / "out.txt"), complete);
    const std::int64_t total = counted.allocations;
    // With a total of 0 the loop would not run once and the test would pass empty.
    ASSERT_GT(total, 0);

    // Collects the allocations whose failure stopped the run in the same phase, so that the table
    // has one row for each phase and not one for each number.
    struct Phase {
        std::vector<std::int64_t> nth;
        std::map<ByteString, int> outcomes, targets;
        bool pass = true;
    };
    std::map<ByteString, Phase> phases;
    // The map sorts its keys by name; this list keeps the phases in the order in which the run
    // first reached them.
    std::vector<ByteString> order;
    for (std::int64_t nth = 1; nth <= total; ++nth) {
        const WindowRun run = runFailing(nth);
        // runFailing removes the target first, so there is no old text to compare with and a
        // missing file comes out as Absent.
        const TargetState state = StateOf(Contents(dir / "out.txt"), std::nullopt, complete);
        // Worked out backwards from the latest trace: what is on disk comes first, then a finished
        // split, then a text read in full. An earlier trace is still there in the later phases, so
        // testing it first would name them wrongly.
        ByteString phase;
        if (state.kind == TargetState::Complete)
            phase = "reporting success";
        else if (state.kind == TargetState::Empty)
            phase = "creating the target, building the output";
        else if (run.lineCount == sourceLines)
            phase = "after the conversion, before the target is open";
        else if (run.textLength == static_cast<std::int64_t>(source.size()) + 1)
            phase = "splitting";
        else
            phase = "opening and reading the source";
        if (!phases.contains(phase)) order.push_back(phase);
        Phase& p = phases[phase];
        p.nth.push_back(nth);
        p.outcomes[Outcome(run)]++;
        p.targets[state.Describe()]++;
        // The target may be missing, empty or complete, depending on the phase. A partial one is
        // wrong in each of them, and so is any other message than the one for memory.
        const bool right = memoryReported(run) && ReadFile(dir / "in.txt") == source &&
                           (state.kind == TargetState::Absent || state.kind == TargetState::Empty ||
                            state.kind == TargetState::Complete);
        // Names the single allocation that went wrong, which the joined row can no longer show;
        // the loop goes on so that all of them are tried.
        EXPECT_TRUE(right) << "allocation " << nth << " of " << total << ": " << Outcome(run)
                           << ", target " << state.Describe();
        p.pass = p.pass && right;
    }
    // Joins the different results with " / " and adds a count where one came up more than once, so
    // that "absent" seen three times reads "absent ×3".
    auto join = [](const std::map<ByteString, int>& counts) {
        ByteString text;
        for (const auto& [what, n] : counts)
            text += (text.empty() ? "" : " / ") + what + (n > 1 ? " ×" + std::to_string(n) : "");
        return text;
    };
    for (const ByteString& name : order) {
        const Phase& p = phases[name];
        // Shows the first and the last number of the phase, or a single one where it has just one.
        Record({"memory out, allocation " + std::to_string(p.nth.front()) +
                    (p.nth.size() > 1 ? "-" + std::to_string(p.nth.back()) : "") + " of " +
                    std::to_string(total) + " fails: " + name,
                "window", join(p.outcomes), "unchanged" + ByteString(p.pass ? "" : "?"),
                join(p.targets), p.pass ? MatrixRow::Pass : MatrixRow::Fail});
    }
}

// ---- The command line -------------------------------------------------------

const ByteString kCli = ZIQIAO_CLI_PATH;

// The undefined-behaviour sanitizer in the program checks a virtual call by
// probing memory through a pipe; with no descriptor left, that probe fails
// and it reports a false "invalid vptr".
const ByteString kSanitizerNeedsDescriptors =
    kAddressSanitizer ? "the sanitizer's own checks need a free descriptor in the program" : "";

// What the command line is to do and what must come of it.
struct CliSetup {
    // Says how to start the program, which file to guard and what must come of it. Check takes the
    // states before the run itself, so a case only prepares files and states its expectation.
    ProgramCall call;
    ByteString source;  // an input whose bytes must survive; empty: none
    ByteString target;  // the file written; empty: standard output
    int status = 0;
    ByteString err;  // all of standard error
    // Complete unless a case says otherwise; Expect always sets it.
    TargetState::Kind targetKind = TargetState::Complete;
    ByteString skip;  // why the fault cannot be produced here
};

struct CliCase {
    const char* fault;
    std::function<CliSetup(const TempDir&)> prepare;
};

// "ziqiao-cli: PATH: WHAT: the system's words for err" (none for 0).
ByteString CliLine(const ByteString& path, const char* what, int err = 0) {
    // The expected line is compared byte for byte with standard error. The system's words come
    // from strerror here too, so the rows do not depend on how one C library phrases them.
    ByteString line = "ziqiao-cli: " + path + ": " + what;
    if (err != 0) line += ByteString(": ") + std::strerror(err);
    return line + "\n";
}

// The refusal of an output that is an input.
ByteString SameFileLine(const ByteString& path) {
    return CliLine(path, "the output is this input; --in-place converts it in place");
}

// `setup` takes the limits, signals or dropped rights under which the program is to start; without
// it the program runs as the test does.
ProgramCall Call(std::vector<ByteString> args, std::function<void()> setup = {}) {
    ProgramCall call;
    call.args = std::move(args);
    call.setup = std::move(setup);
    return call;
}

// The flags are left to the caller because they decide what the run finds: O_APPEND keeps what a
// file holds, and O_TRUNC empties it before the program has done anything.
ProgramCall ToStdout(std::vector<ByteString> args, ByteString path, int flags) {
    ProgramCall call = Call(std::move(args));
    call.stdoutPath = std::move(path);
    call.stdoutFlags = flags;
    return call;
}

CliSetup Expect(ProgramCall call, ByteString source, ByteString target, int status, ByteString err,
                TargetState::Kind kind) {
    CliSetup c;
    c.call = std::move(call);
    c.source = std::move(source);
    c.target = std::move(target);
    c.status = status;
    c.err = std::move(err);
    c.targetKind = kind;
    return c;
}

// Leftovers of a replacement that did not finish.
std::vector<ByteString> TemporaryFilesIn(const ByteString& folder) {
    std::vector<ByteString> found;
    // With the error code a folder that does not exist gives an empty list and no exception, as in
    // the row whose target folder is missing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().native().starts_with(".ziqiao-"))
            found.push_back(entry.path().filename().native());
    return found;
}

ByteString FolderOf(const ByteString& path) {
    // The part before the last slash, where a replacement for the file would be prepared:
    // "a/b/out.txt" gives "a/b", and a bare name gives ".".
    const auto slash = path.find_last_of('/');
    return slash == ByteString::npos ? ByteString(".") : path.substr(0, slash);
}

// Adds the program as the user starts it. Check takes the states before, runs the program and
// compares exit status, standard error, source, target and leftovers; the tests below mostly
// differ in the files and calls they prepare.
class CommandLineMatrix : public FaultMatrix {
protected:
    // Runs one row and records it.
    void Check(const char* fault, const CliSetup& c) {
        // Returns before anything is read or started, so a case that cannot be produced needs no
        // valid expectation.
        if (!c.skip.empty()) return Skip(fault, "ziqiao-cli", c.skip);
        const ByteString sourceBefore = c.source.empty() ? "" : Fingerprint(c.source);
        // Without a named target the output is expected on standard output, where there is nothing
        // from before.
        const std::optional<ByteString> targetBefore =
            c.target.empty() ? std::nullopt : Contents(c.target);
        // Taken before the run, because some cases change their source. Where no source is named
        // the expectation is that of Big5Text(300), so a case that feeds a FIFO or converts in
        // place and expects Complete must use exactly that text.
        const ByteString complete = ziqiao::testing::ReferenceRun(
            big5ToGb(), c.source.empty() ? Big5Text(300) : Contents(c.source).value_or(""), true);

        const ProgramRun run = RunProgram(kCli, c.call);

        const bool sourceKept = c.source.empty() || Fingerprint(c.source) == sourceBefore;
        const bool device = c.target.starts_with("/dev/");
        struct stat st {};
        // A program that replaced its target by a rename would put a regular file in the device's
        // place. The check for a character device notices that, which no comparison of contents
        // could.
        const bool deviceKept =
            !device || (::stat(c.target.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
        // Three ways to judge: a device is set to Empty by hand, standard output counts as Absent
        // when nothing came and is compared otherwise, and a file is compared with its old and its
        // complete text.
        const TargetState state =
            device ? TargetState{TargetState::Empty, 0, complete.size()}
            : c.target.empty()
                ? StateOf(run.out.empty() ? std::nullopt : std::optional<ByteString>(run.out),
                          std::nullopt, complete)
                : StateOf(Contents(c.target), targetBefore, complete);
        const std::vector<ByteString> leftovers = c.target.empty() || device
                                                      ? std::vector<ByteString>{}
                                                      : TemporaryFilesIn(FolderOf(c.target));

        ByteString outcome = run.Describe();
        if (!run.err.empty()) {
            ByteString err = run.err;
            // The last newline goes and inner ones become " / ", so that several lines of standard
            // error stay within one row.
            if (err.back() == '\n') err.pop_back();
            outcome += ": " + ReplaceAll(err, "\n", " / ");
        }
        ByteString targetText = device
                                    ? (deviceKept ? "a device, still a device" : "DEVICE REPLACED")
                                    : (c.target.empty() ? "stdout " : "") + state.Describe();
        for (const ByteString& name : leftovers) targetText += "; LEFT " + name;
        // Standard error must match exactly, so an additional warning fails a row whose files are
        // all right.
        Record({fault, "ziqiao-cli", outcome,
                c.source.empty() ? "-"
                : sourceKept     ? "unchanged"
                                 : "CHANGED",
                targetText,
                run.exited && run.status == c.status && run.err == c.err && sourceKept &&
                        deviceKept && state.kind == c.targetKind && leftovers.empty()
                    ? MatrixRow::Pass
                    : MatrixRow::Fail});
    }

    // The usual files: dir/in.txt with BIG5 text, dir/out.txt with old contents.
    void Usual() {
        // Files already there are left alone: a case that needs its own input writes it before or
        // after this call.
        if (!Exists(dir / "in.txt")) WriteFile(dir / "in.txt", Big5Text(300));
        if (!Exists(dir / "out.txt")) WriteFile(dir / "out.txt", kOldTarget);
    }
    static std::vector<ByteString> Args(std::initializer_list<ByteString> rest) {
        // The matrix is about faults, not about how the input looks; the
        // window's form, so that its rows compare with the window's.
        std::vector<ByteString> args = {"-s", "--force", "--window-format"};
        args.insert(args.end(), rest);
        return args;
    }
    void Fresh() {
        // Also removes leftovers of the row before, which TemporaryFilesIn would otherwise charge
        // to the next one.
        std::filesystem::remove_all(dir.path());
        ::mkdir(dir.path().c_str(), 0700);
    }
};

TEST_F(CommandLineMatrix, CommandLine) {
    const ByteString unreadableWhy = [&] {
        const ChildResult probe = InChild([&](std::vector<ByteString>& fields) {
            WriteFile(dir / "probe", "x");
            ::chmod((dir / "probe").c_str(), 0);
            // The program's own setup gives up the same right later, so this tells beforehand
            // whether mode bits will count for it at all.
            const bool dropped = DropPermissionOverride();
            const int fd = ::open((dir / "probe").c_str(), O_RDONLY);
            fields.push_back(!dropped  ? "cannot drop CAP_DAC_OVERRIDE"
                             : fd >= 0 ? "mode 0000 still opens without CAP_DAC_OVERRIDE"
                                       : "");
        });
        ::unlink((dir / "probe").c_str());
        return probe.fields.empty() ? "probe child " + probe.Describe() : probe.fields[0];
    }();
    const auto d = [this](const char* name) { return dir / name; };

    const std::vector<CliCase> cases = {
        {"source missing",
         [&](const TempDir&) {
             Usual();
             // No source is named because there are no bytes to guard; the target must still hold
             // its old text, which shows that a failed input replaces nothing.
             return Expect(Call(Args({"-o", d("out.txt"), d("missing.txt")})), "", d("out.txt"), 1,
                           CliLine(d("missing.txt"), "cannot open", ENOENT),
                           TargetState::Untouched);
         }},
        {"source in a missing folder",
         [&](const TempDir&) {
             Usual();
             return Expect(Call(Args({"-o", d("out.txt"), d("nowhere/in.txt")})), "", d("out.txt"),
                           1, CliLine(d("nowhere/in.txt"), "cannot open", ENOENT),
                           TargetState::Untouched);
         }},
        {"source is a folder",
         [&](const TempDir&) {
             Usual();
             ::mkdir(d("folder").c_str(), 0755);
             return Expect(Call(Args({"-o", d("out.txt"), d("folder")})), "", d("out.txt"), 1,
                           "ziqiao-cli: " + d("folder") + ": Is a directory\n",
                           TargetState::Untouched);
         }},
        {"source unreadable (mode 0000)",
         [&](const TempDir&) {
             Usual();
             ::chmod(d("in.txt").c_str(), 0);
             CliSetup c = Expect(
                 Call(Args({"-o", d("out.txt"), d("in.txt")}), [] { DropPermissionOverride(); }),
                 d("in.txt"), d("out.txt"), 1, CliLine(d("in.txt"), "cannot open", EACCES),
                 TargetState::Untouched);
             // Set in any case; it is empty where the probe found that the fault can be produced,
             // and Check then runs the row.
             c.skip = unreadableWhy;
             return c;
         }},
        {"source read fails (EIO)",
         [&](const TempDir&) {
             Usual();
             return Expect(Call(Args({"-o", d("out.txt"), "/proc/self/mem"})), "", d("out.txt"), 1,
                           CliLine("/proc/self/mem", "cannot read", EIO), TargetState::Untouched);
         }},
        {"source vanished after it was chosen",
         [&](const TempDir&) {
             Usual();
             ::mkdir(d("to").c_str(), 0755);
             ::mkfifo(d("first").c_str(), 0644);
             WriteFile(d("gone.txt"), Big5Text(100));
             // The first input is still converted and written although the second one is missing:
             // the exit status is 1, while to/first must be complete.
             CliSetup c =
                 Expect(Call(Args({"-d", d("to"), d("first"), d("gone.txt")})), "", d("to/first"),
                        1, CliLine(d("gone.txt"), "cannot open", ENOENT), TargetState::Complete);
             // Gone while the program still works on its first input.
             c.call.whileRunning = [this](pid_t pid) {
                 // A writer on the FIFO means that the program has come as far as its first input
                 // and waits there for text. The second file is removed in that pause, and only
                 // then is the text sent, so the order does not rest on timing.
                 const int fd = OpenFifoWriter(dir / "first", pid);
                 ::unlink((dir / "gone.txt").c_str());
                 const ByteString text = Big5Text(300);
                 if (fd >= 0 && ::write(fd, text.data(), text.size()) < 0) ADD_FAILURE() << "fifo";
                 if (fd >= 0) ::close(fd);
             };
             return c;
         }},
        {"source: no descriptor left (EMFILE)",
         [&](const TempDir&) {
             Usual();
             ::mkfifo(d("first").c_str(), 0644);
             // The FIFO's text goes to standard output before the second input fails. It is the
             // same Big5Text(300) that in.txt holds, so the reference made from in.txt fits it.
             CliSetup c =
                 Expect(Call(Args({d("first"), d("in.txt")})), d("in.txt"), "", 1,
                        CliLine(d("in.txt"), "cannot open", EMFILE), TargetState::Complete);
             c.skip = kSanitizerNeedsDescriptors;
             // Once the program holds its first input, no descriptor is left.
             c.call.whileRunning = [this](pid_t pid) {
                 const int fd = OpenFifoWriter(dir / "first", pid);
                 // New descriptors must lie below 3, and those numbers are taken by the standard
                 // streams. Descriptors already open, the FIFO among them, go on working, so the
                 // fault strikes at the next open.
                 const rlimit none{3, 3};
                 if (::prlimit(pid, RLIMIT_NOFILE, &none, nullptr) != 0) ADD_FAILURE() << "prlimit";
                 const ByteString text = Big5Text(300);
                 if (fd >= 0 && ::write(fd, text.data(), text.size()) < 0) ADD_FAILURE() << "fifo";
                 // Closing the writer gives the program the end of its first input; otherwise it
                 // would wait for more and never reach the second.
                 if (fd >= 0) ::close(fd);
             };
             return c;
         }},
        {"source held by another process",
         [&](const TempDir&) {
             Usual();
             return Expect(Call(Args({"-o", d("out.txt"), d("in.txt")})), d("in.txt"), d("out.txt"),
                           1, CliLine(d("in.txt"), "in use by another program"),
                           TargetState::Untouched);
         }},
        {"target in a missing folder",
         [&](const TempDir&) {
             // The missing folder is found out before anything is written, so the target must be
             // absent and not empty.
             Usual();
             return Expect(Call(Args({"-o", d("nowhere/out.txt"), d("in.txt")})), d("in.txt"),
                           d("nowhere/out.txt"), 1,
                           CliLine(d("nowhere/out.txt"), "no folder to write it in", ENOENT),
                           TargetState::Absent);
         }},
        {"target is a folder",
         [&](const TempDir&) {
             Usual();
             ::mkdir(d("folder").c_str(), 0755);
             return Expect(Call(Args({"-o", d("folder"), d("in.txt")})), d("in.txt"), d("folder"),
                           1, CliLine(d("folder"), "cannot write", EISDIR), TargetState::Untouched);
         }},
        {"target on a full device (-o /dev/full)",
         [&](const TempDir&) {
             Usual();
             return Expect(Call(Args({"-o", "/dev/full", d("in.txt")})), d("in.txt"), "/dev/full",
                           1, CliLine("/dev/full", "cannot write", ENOSPC), TargetState::Empty);
         }},
        {"standard output on a full device (> /dev/full)",
         [&](const TempDir&) {
             Usual();
             // Opened for writing alone, as the shell would hand it over. The error line names
             // <stdout> because the program has no path for it.
             return Expect(ToStdout(Args({d("in.txt")}), "/dev/full", O_WRONLY), d("in.txt"),
                           "/dev/full", 1, CliLine("<stdout>", "cannot write", ENOSPC),
                           TargetState::Empty);
         }},
        {"target held by another process",
         [&](const TempDir&) {
             Usual();
             return Expect(Call(Args({"-o", d("out.txt"), d("in.txt")})), d("in.txt"), d("out.txt"),
                           1, CliLine(d("out.txt"), "in use by another program"),
                           TargetState::Untouched);
         }},
        {"target is the source",
         [&](const TempDir&) {
             Usual();
             return Expect(Call(Args({"-o", d("in.txt"), d("in.txt")})), d("in.txt"), d("in.txt"),
                           1, SameFileLine(d("in.txt")), TargetState::Untouched);
         }},
        {"target is the source, spelt ./",
         [&](const TempDir&) {
             Usual();
             // The target is checked under its plain name, while the message must repeat the
             // spelling the user gave.
             return Expect(Call(Args({"-o", d("./in.txt"), d("in.txt")})), d("in.txt"), d("in.txt"),
                           1, SameFileLine(d("./in.txt")), TargetState::Untouched);
         }},
        {"target is the source, by a hard link",
         [&](const TempDir&) {
             Usual();
             ::link(d("in.txt").c_str(), d("hard.txt").c_str());
             return Expect(Call(Args({"-o", d("hard.txt"), d("in.txt")})), d("in.txt"), d("in.txt"),
                           1, SameFileLine(d("hard.txt")), TargetState::Untouched);
         }},
        {"target is the source, by a symbolic link",
         [&](const TempDir&) {
             Usual();
             ::symlink(d("in.txt").c_str(), d("soft.txt").c_str());
             return Expect(Call(Args({"-o", d("soft.txt"), d("in.txt")})), d("in.txt"), d("in.txt"),
                           1, SameFileLine(d("soft.txt")), TargetState::Untouched);
         }},
        {"standard output is the source (>> in.txt)",
         [&](const TempDir&) {
             Usual();
             // O_APPEND keeps the source's text in place when the stream is opened, so whatever
             // the program wrote would show as a change at its end.
             return Expect(ToStdout(Args({d("in.txt")}), d("in.txt"), O_WRONLY | O_APPEND),
                           d("in.txt"), d("in.txt"), 1, SameFileLine(d("in.txt")),
                           TargetState::Untouched);
         }},
        {"target read-only (mode 0444): replaced, as by rename",
         [&](const TempDir&) {
             Usual();
             ::chmod(d("out.txt").c_str(), 0444);
             // A rename needs the right to write in the folder, not in the old file, so with
             // --force the mode 0444 does not stand in the way. The rights are dropped so that
             // success cannot come from an override.
             CliSetup c = Expect(
                 Call(Args({"-o", d("out.txt"), d("in.txt")}), [] { DropPermissionOverride(); }),
                 d("in.txt"), d("out.txt"), 0, "", TargetState::Complete);
             c.skip = unreadableWhy;
             return c;
         }},
        {"target folder read-only (mode 0555)",
         [&](const TempDir&) {
             Usual();
             ::mkdir(d("ro").c_str(), 0755);
             WriteFile(d("ro/out.txt"), kOldTarget);
             ::chmod(d("ro").c_str(), 0555);
             // The reverse case: the file could be written, but its folder takes no new names, so
             // the replacement cannot be prepared and the old text stays.
             CliSetup c = Expect(
                 Call(Args({"-o", d("ro/out.txt"), d("in.txt")}), [] { DropPermissionOverride(); }),
                 d("in.txt"), d("ro/out.txt"), 1, CliLine(d("ro/out.txt"), "cannot write", EACCES),
                 TargetState::Untouched);
             c.skip = unreadableWhy;
             return c;
         }},
        {"standard output and error closed (--report -o)",
         [&](const TempDir&) {
             // A character without a counterpart, so that the report has a line.
             WriteFile(d("in.txt"), Big5Text(300) + "\xC9\x4E\r\n");
             // in.txt is there already, with the extra code at its end, so this adds just the old
             // target.
             Usual();
             // The report has a line to write and nowhere to write it. The run must still succeed,
             // and the line must not land in a file that happened to get the number of a closed
             // stream.
             CliSetup c = Expect(Call(Args({"--report", "-o", d("out.txt"), d("in.txt")})),
                                 d("in.txt"), d("out.txt"), 0, "", TargetState::Complete);
             c.call.closeStreams = true;
             return c;
         }},
        {"target: no descriptor left (EMFILE)",
         [&](const TempDir&) {
             Usual();
             // The loader needs descriptor 3 for a moment; the input takes it.
             CliSetup c =
                 Expect(Call(Args({"-o", d("out.txt"), d("in.txt")}), [] { LimitDescriptors(4); }),
                        d("in.txt"), d("out.txt"), 1, CliLine(d("out.txt"), "cannot write", EMFILE),
                        TargetState::Untouched);
             c.skip = kSanitizerNeedsDescriptors;
             return c;
         }},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.fault);
        Fresh();
        CliSetup setup = c.prepare(dir);
        std::optional<LockHolder> holder;
        // The row's title decides: "held by another" asks for a lock, and a title that begins with
        // "source" locks the source, any other the target. Rewording one of these titles would
        // quietly drop the lock.
        if (ByteString(c.fault).find("held by another") != ByteString::npos)
            holder.emplace(ByteString(c.fault).starts_with("source") ? setup.source : setup.target);
        Check(c.fault, setup);
    }

    // Writes that fail half-way: a file system that fills up.
    Fresh();
    SmallTmpfs small(dir / "small", "64k");
    // The rows after this one all need the small file system, so the test ends here without it.
    if (!small.Mounted()) {
        Skip("writes on a file system that fills up (64 KiB tmpfs)", "ziqiao-cli",
             small.Reason() + "; the /dev/full rows stand for it");
        return;
    }
    const ByteString big = dir / "big.txt";
    WriteFile(big, Big5Text(200 * 1024));
    const ByteString kept = small.Path() + "/out.txt";
    const ByteString inPlace = small.Path() + "/in.txt";
    const ByteString piped = small.Path() + "/piped.txt";
    WriteFile(kept, kOldTarget);
    // The 40 KiB input fits, but the old text and a second copy of it do not fit together into 64
    // KiB. The larger input of the other rows stays outside.
    WriteFile(inPlace, Big5Text(40 * 1024));
    // The source is read from elsewhere, so the failure can come from writing alone; the old
    // target must survive, and no temporary file may be left to hold the room.
    Check("-o on a file system that fills up (64 KiB tmpfs)",
          Expect(Call(Args({"-o", kept, big})), big, kept, 1, CliLine(kept, "cannot write", ENOSPC),
                 TargetState::Untouched));
    Check("--in-place on a file system that fills up",
          Expect(Call(Args({"--in-place", inPlace})), inPlace, inPlace, 1,
                 CliLine(inPlace, "cannot write", ENOSPC), TargetState::Untouched));
    ::unlink(kept.c_str());
    // The shell's redirection has created an empty file before the program starts, and the program
    // cannot put another in its place. What was written until the disk was full therefore remains,
    // and Partial is right here.
    Check("standard output to a file system that fills up (> file)",
          Expect(ToStdout(Args({big}), piped, O_WRONLY | O_CREAT | O_TRUNC), big, piped, 1,
                 CliLine("<stdout>", "cannot write", ENOSPC), TargetState::Partial));
}

// The command line streams: memory does not grow with the input, so a large
// input converts under a small address-space cap; below what it needs, it
// says so in the system's words, exits 1 and leaves the target as it was.
TEST_F(CommandLineMatrix, CommandLineOutOfMemory) {
    if (kAddressSanitizer) {
        Skip("memory out (address-space caps)", "ziqiao-cli", kNoAddressLimitReason);
        return;
    }
    // The closure holds the number by value, because it runs later, in the process that is to be
    // limited.
    auto capped = [](std::uint64_t bytes) {
        return [bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        };
    };
    Fresh();

    // The smallest cap under which the program starts at all.
    std::uint64_t low = 1u << 20, high = 64u << 20;
    // Halves the range between a cap taken as too small and one taken as enough until 64 KiB
    // remain. From 63 MiB that takes ten runs of --version.
    while (high - low > (64u << 10)) {
        const std::uint64_t mid = (low + high) / 2;
        const ProgramRun r = RunProgram(kCli, Call({"--version"}, capped(mid)));
        (r.exited && r.status == 0 ? high : low) = mid;
    }
    // The upper bound is kept and not the middle, as it is the side on which the program started.
    const std::uint64_t starts = high;

    // A large input under a cap far below its size: 10 MiB above where the
    // program starts, since what it maps to start (its libraries, the
    // machine's locale archive) is no memory that the input makes grow.
    const std::uint64_t bigCap = starts + (10u << 20);
    const ByteString line = Big5Text(1);
    // One line is 16 bytes, so 64 MiB are 4194304 lines.
    const std::size_t lines = (64u << 20) / line.size();
    {
        ByteString text;
        // The size is known, so one reservation spares the repeated copying of a text that grows
        // to 64 MiB.
        text.reserve(lines * line.size());
        for (std::size_t i = 0; i < lines; ++i) text += line;
        WriteFile(dir / "big.txt", text);
    }
    WriteFile(dir / "out.txt", kOldTarget);
    const ByteString sourceBefore = Fingerprint(dir / "big.txt");
    const ProgramRun big =
        RunProgram(kCli, Call(Args({"-o", dir / "out.txt", dir / "big.txt"}), capped(bigCap)));
    {
        // The expectation is built from one converted line, since each line converts independently
        // of the others. The two bytes the run adds at its end are cut off here and put behind the
        // last copy, so they appear once and not four million times.
        ByteString one = ziqiao::testing::ReferenceRun(big5ToGb(), line, true);
        one.resize(one.size() - 2);  // the line the run adds comes once, at the end
        ByteString expected;
        expected.reserve(lines * one.size() + 2);
        for (std::size_t i = 0; i < lines; ++i) expected += one;
        expected += "\r\n";
        const TargetState state =
            StateOf(Contents(dir / "out.txt"), ByteString(kOldTarget), expected);
        const bool kept = Fingerprint(dir / "big.txt") == sourceBefore;
        Record({"64 MiB input under an address-space cap of " + std::to_string(bigCap >> 10) +
                    " KiB (10 MiB above where the program starts)",
                "ziqiao-cli", big.Describe() + (big.err.empty() ? "" : ": " + big.err),
                kept ? "unchanged" : "CHANGED", state.Describe(),
                big.exited && big.status == 0 && big.err.empty() && kept &&
                        state.kind == TargetState::Complete && TemporaryFilesIn(dir.path()).empty()
                    ? MatrixRow::Pass
                    : MatrixRow::Fail});
    }
    ::unlink((dir / "big.txt").c_str());

    // From there up, in steps, until it converts: each run either converts
    // or reports the lack of memory, and never leaves a partial file.
    const ByteString source = Big5Text(600 * 1024);  // more than one read
    // A text of more than one read makes the program go round its loop, so that memory may end
    // after output has already been prepared.
    WriteFile(dir / "in.txt", source);
    const ByteString complete = ziqiao::testing::ReferenceRun(big5ToGb(), source, true);
    const ByteString kOutOfMemory = "ziqiao-cli: " + ByteString(std::strerror(ENOMEM)) + "\n";
    int outOfMemory = 0, other = 0;
    std::uint64_t converts = 0;
    ByteString otherText;
    // At most 256 runs, from the cap under which the program just starts to 32 MiB above it. The
    // old target is written again each time, because the run before may have replaced it.
    for (std::uint64_t cap = starts; cap < starts + (32u << 20); cap += 128u << 10) {
        WriteFile(dir / "out.txt", kOldTarget);
        const ProgramRun r =
            RunProgram(kCli, Call(Args({"-o", dir / "out.txt", dir / "in.txt"}), capped(cap)));
        const TargetState state =
            StateOf(Contents(dir / "out.txt"), ByteString(kOldTarget), complete);
        // Checked for both outcomes: neither success nor lack of memory may touch the source or
        // leave a temporary file.
        const bool clean =
            TemporaryFilesIn(dir.path()).empty() && ReadFile(dir / "in.txt") == source;
        if (clean && r.exited && r.status == 0 && r.err.empty() &&
            state.kind == TargetState::Complete) {
            // The first cap that is enough ends the search. Still being 0 after the loop means
            // that the program never converted, which fails the row.
            converts = cap;
            break;
        }
        // The one failure that is accepted: exit status 1, exactly the system's words for no
        // memory, and the old target untouched.
        if (clean && r.exited && r.status == 1 && r.err == kOutOfMemory &&
            state.kind == TargetState::Untouched) {
            ++outOfMemory;
            continue;
        }
        // Anything else lands here, such as a crash, another message or a partial file. It is
        // collected with its cap and does not stop the loop, so that the row shows each of them.
        ++other;
        otherText += " / cap " + std::to_string(cap >> 10) + " KiB: " + r.Describe() + " " + r.err +
                     " target " + state.Describe() + (clean ? "" : " LEFT A TEMPORARY FILE");
    }
    Record({"memory out, address-space cap from " + std::to_string(starts >> 10) +
                " KiB (where it starts) in 128 KiB steps",
            "ziqiao-cli",
            std::to_string(outOfMemory) +
                " runs: exit 1: " + kOutOfMemory.substr(0, kOutOfMemory.size() - 1) +
                (converts != 0 ? "; converts from " + std::to_string(converts >> 10) + " KiB on"
                               : "; NEVER CONVERTS") +
                (other != 0 ? "; " + std::to_string(other) + " OTHER" + otherText : ""),
            "unchanged", "untouched when out of memory, no temporary file left",
            other == 0 && converts != 0 ? MatrixRow::Pass : MatrixRow::Fail});
}

// ---- The command line: what an attack from outside tried -------------------

ByteString XattrOf(const ByteString& path, const char* name) {
    char value[512];
    // A missing attribute, one that cannot be read and one longer than the buffer all give "none".
    // The value is taken by its length, since it may be binary.
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? ByteString("none") : ByteString(value, static_cast<std::size_t>(n));
}

constexpr uid_t kNobody = 65534;

TEST_F(CommandLineMatrix, CommandLineAttacks) {
    const auto d = [this](const char* name) { return dir / name; };
    const ByteString cli = "ziqiao-cli: ";
    // Giving files to another user needs root. Without it those rows carry `notRoot` as the reason
    // for being skipped.
    const bool root = ::geteuid() == 0;
    const ByteString notRoot = root ? "" : "needs root (chown to another user)";

    // A FIFO input fed in two halves with a signal between them.
    auto fedWithSignal = [this](int signal) {
        return [this, signal](pid_t pid) {
            const int fd = OpenFifoWriter(dir / "fifo", pid);
            const ByteString text = Big5Text(300);
            // 304 bytes are sent as twice 152, so the signal arrives while a line is still
            // unfinished and the run cannot be over.
            const std::size_t half = text.size() / 2;
            if (fd >= 0 && ::write(fd, text.data(), half) < 0) ADD_FAILURE() << "fifo";
            ::usleep(50000);  // read and written to the temporary file by now
            ::kill(pid, signal);
            ::usleep(50000);
            // The program may be gone: no SIGPIPE for the test itself.
            void (*previous)(int) = ::signal(SIGPIPE, SIG_IGN);
            // The result is looked at just to use it. If the signal ended the program the write
            // fails, and with SIGPIPE ignored it fails quietly; the row itself tells whether the
            // run went on.
            if (fd >= 0 && ::write(fd, text.data() + half, text.size() - half) < 0) {
            }
            if (fd >= 0) ::close(fd);
            ::signal(SIGPIPE, previous);
        };
    };

    const std::vector<CliCase> cases = {
        {"--in-place f ./f link-to-f: one file, converted once",
         [&](const TempDir&) {
             Usual();
             ::symlink("in.txt", d("link").c_str());
             // The source is left out because its bytes are meant to change. The target is
             // compared with one conversion of Big5Text(300), so a second pass over the same file
             // would show.
             return Expect(
                 Call(Args({"--in-place", d("in.txt"), d("./in.txt"), d("link")})), "", d("in.txt"),
                 0,
                 cli + d("./in.txt") + ": the same file as an input before it; converted once\n" +
                     cli + d("link") + ": the same file as an input before it; converted once\n",
                 TargetState::Complete);
         }},
        {"GBK given to -t, -o: target kept, exit 4",
         [&](const TempDir&) {
             Usual();
             // B9 FA is a GB2312 pair. E9 46 and 81 40 have second bytes below A1, so they are the
             // two places outside it, and the first begins at byte 3 of the line.
             WriteFile(d("gbk.txt"), "\xB9\xFA\xE9\x46\x81\x40\n");
             // Built with Call and not Args, because --force would convert the text without the
             // check that this row is about.
             return Expect(Call({"-t", "-o", d("out.txt"), d("gbk.txt")}), d("gbk.txt"),
                           d("out.txt"), 4,
                           cli + d("gbk.txt") +
                               ": not clean GB2312: 2 places outside it, the first at line 1, "
                               "column 3 (0xE946); 0xE946 is GBK's 镕 U+9555: --from gbk "
                               "converts it; " +
                               d("out.txt") + " left as it was; --force converts it anyway\n",
                           TargetState::Untouched);
         }},
        {"BIG5 given to -t --in-place: kept, and -s named",
         [&](const TempDir&) {
             // Too short for the look at its start to tell; the whole-input check tells.
             WriteFile(d("in.txt"), "\xA4\x40\xA4\xA4\r\n");
             // A4 40 is no GB2312 pair and A4 A4 is one, hence one place, at column 1. Exit status
             // 4 marks refused or doubtful input, while 1 is used for errors of files and memory.
             return Expect(Call({"-t", "--in-place", d("in.txt")}), d("in.txt"), d("in.txt"), 4,
                           cli + d("in.txt") +
                               ": not clean GB2312: 1 place outside it, at line 1, column 1 "
                               "(0xA440); it is clean BIG5 text, which -s converts; " +
                               d("in.txt") + " left as it was; --force converts it anyway\n",
                           TargetState::Untouched);
         }},
        {"a stray byte after the first MiB, to standard output: exit 4 at the end",
         [&](const TempDir&) {
             WriteFile(d("in.txt"), Big5Text(1100 * 1024) + "\x80\r\n");
             return Expect(Call({"-s", "--window-format", d("in.txt")}), d("in.txt"), "", 4,
                           cli + d("in.txt") + ": not clean BIG5: 1 place outside it, at line " +
                               std::to_string(1100 * 1024 / 16 + 1) +
                               ", column 1 (0x80); converted as it came (--force converts it "
                               "without this)\n",
                           TargetState::Complete);
         }},
        {"-o onto a file with another hard link: said",
         [&](const TempDir&) {
             Usual();
             ::link(d("out.txt").c_str(), d("other.txt").c_str());
             // The output is replaced by a new file under the old name, so other.txt still leads
             // to the old one. The run succeeds but has to say so, and that line is compared as
             // well.
             return Expect(Call(Args({"-o", d("out.txt"), d("in.txt")})), d("in.txt"), d("out.txt"),
                           0,
                           cli + d("out.txt") +
                               ": its 1 other hard link keeps the old contents (--keep-links "
                               "writes into the file itself)\n",
                           TargetState::Complete);
         }},
        {"--in-place --keep-links: the other hard link sees the new text",
         [&](const TempDir&) {
             Usual();
             ::link(d("in.txt").c_str(), d("other.txt").c_str());
             // The target is read through the other name. It is complete just if the program wrote
             // into the file itself; a replacement would have left the old text there.
             return Expect(Call(Args({"--in-place", "--keep-links", d("in.txt")})), "",
                           d("other.txt"), 0, "", TargetState::Complete);
         }},
        {"--in-place on a FIFO: refused",
         [&](const TempDir&) {
             Usual();
             ::mkfifo(d("fifo").c_str(), 0644);
             // With neither source nor target named, the run is judged by its message and by an
             // empty standard output. Nobody opens the other end of the FIFO, so a program that
             // tried to read it would hang.
             return Expect(
                 Call(Args({"--in-place", d("fifo")})), "", "", 1,
                 cli + d("fifo") + ": not a regular file; --in-place replaces regular files only\n",
                 TargetState::Absent);
         }},
        {"-o fifo fifo: refused",
         [&](const TempDir&) {
             Usual();
             ::mkfifo(d("fifo").c_str(), 0644);
             return Expect(Call(Args({"-o", d("fifo"), d("fifo")})), "", "", 1,
                           SameFileLine(d("fifo")), TargetState::Absent);
         }},
        {"SIGHUP under SIG_IGN (nohup): the run goes on",
         [&](const TempDir&) {
             Usual();
             ::mkfifo(d("fifo").c_str(), 0644);
             // An ignored signal stays ignored across exec, so the program starts as it would
             // under nohup. It must leave that setting alone and finish when SIGHUP arrives
             // between the halves.
             CliSetup c = Expect(
                 Call(Args({"-o", d("out.txt"), d("fifo")}), [] { ::signal(SIGHUP, SIG_IGN); }), "",
                 d("out.txt"), 0, "", TargetState::Complete);
             c.call.whileRunning = fedWithSignal(SIGHUP);
             return c;
         }},
        {"SIGXFSZ under ulimit -f 64: file too large, target kept",
         [&](const TempDir&) {
             Usual();
             WriteFile(d("big.txt"), Big5Text(200 * 1024));
             // The window's run was killed by the same limit. The program instead gets the write
             // error EFBIG, reports it and keeps the old target.
             return Expect(Call(Args({"-o", d("out.txt"), d("big.txt")}),
                                [] {
                                    const rlimit limit{64 << 10, 64 << 10};
                                    ::setrlimit(RLIMIT_FSIZE, &limit);
                                }),
                           d("big.txt"), d("out.txt"), 1,
                           CliLine(d("out.txt"), "cannot write", EFBIG), TargetState::Untouched);
         }},
        {"a name with a newline: quoted, one line",
         [&](const TempDir&) {
             Usual();
             // The name is expected in the shell's quoting, 'no'$'\n''where/out.txt' with the
             // folder in front, so the message stays one line and could be pasted back into a
             // shell.
             return Expect(
                 Call(Args({"-o", d("no\nwhere/out.txt"), d("in.txt")})), d("in.txt"), "", 1,
                 cli + "'" + d("no") + "'$'\\n''where/out.txt': no folder to write it in: " +
                     std::strerror(ENOENT) + "\n",
                 TargetState::Absent);
         }},
        {"-o a link nobody made in a sticky world-writable folder: not followed",
         [&](const TempDir&) {
             Usual();
             ::mkdir(d("sticky").c_str(), 0777);
             ::chmod(d("sticky").c_str(), 01777);
             WriteFile(d("secret.txt"), "root's own\n");
             ::chmod(d("secret.txt").c_str(), 0600);
             ::symlink(d("secret.txt").c_str(), d("sticky/link").c_str());
             // lchown changes the owner of the link itself and not of the file behind it. Without
             // root it fails, which is ignored because the row is then skipped.
             if (::lchown(d("sticky/link").c_str(), kNobody, kNobody) != 0) {
             }
             // The target to compare is secret.txt, the file the link leads to: following the link
             // would show as a change there. The message names the link that was given.
             CliSetup c = Expect(
                 Call(Args({"-o", d("sticky/link"), d("in.txt")})), d("in.txt"), d("secret.txt"), 1,
                 CliLine(d("sticky/link"), "cannot write", EACCES), TargetState::Untouched);
             c.skip = notRoot;
             return c;
         }},
        {"-o a dangling link: the file it names is created",
         [&](const TempDir&) {
             Usual();
             ::symlink("new.txt", d("dangling").c_str());
             // The link is relative to its own folder, so the new file appears beside it as
             // new.txt, and it is read there directly.
             return Expect(Call(Args({"-o", d("dangling"), d("in.txt")})), d("in.txt"),
                           d("new.txt"), 0, "", TargetState::Complete);
         }},
        {"a socket as input: Is a socket",
         [&](const TempDir&) {
             Usual();
             // Binding makes the socket's name in the folder, and the name stays after the
             // descriptor is closed. What the program finds is therefore a socket nobody listens
             // on.
             const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", d("sock").c_str());
             if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                 ADD_FAILURE() << "bind";
             ::close(sock);
             return Expect(Call(Args({"-o", d("out.txt"), d("sock")})), "", d("out.txt"), 1,
                           cli + d("sock") + ": Is a socket\n", TargetState::Untouched);
         }},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.fault);
        Fresh();
        Check(c.fault, c.prepare(dir));
    }

    // SIGQUIT, SIGTERM, SIGUSR1 and SIGKILL mid-run, once the temporary file
    // is there: killed by it, and neither output nor temporary file (after
    // SIGKILL because the temporary has no name yet).
    for (const int signal : {SIGQUIT, SIGTERM, SIGUSR1, SIGKILL}) {
        // Each signal needs a new folder: a leftover of the one before would otherwise count
        // against the next.
        Fresh();
        Usual();
        ::mkfifo((dir / "fifo").c_str(), 0644);
        ProgramCall call = Call(Args({"-o", dir / "out.txt", dir / "fifo"}));
        bool seen = false;
        call.whileRunning = [&](pid_t pid) {
            const int fd = OpenFifoWriter(dir / "fifo", pid);
            // More than the look at the start takes, so that the output is open.
            const ByteString text = Big5Text(1536 * 1024);
            // All but the last 1000 bytes are sent and the FIFO stays open, so the program has
            // written a good part of its output and still waits for more when the signal comes.
            if (fd >= 0 && ::write(fd, text.data(), text.size() - 1000) < 0) ADD_FAILURE();
            // Polls for up to about two seconds until the temporary file is seen. A signal sent
            // earlier would find nothing to clean up, and the row would pass without having shown
            // anything; `seen` is therefore part of the verdict.
            for (int i = 0; i < 2000 && !seen; ++i) {
                seen = TemporariesOf(pid, dir.path()) > 0;
                if (!seen) ::usleep(1000);
            }
            ::kill(pid, signal);
            // The reader is normally dead by now, and writing to a FIFO without one raises
            // SIGPIPE, which would end the test process. The old handler is put back afterwards.
            void (*previous)(int) = ::signal(SIGPIPE, SIG_IGN);
            if (fd >= 0 && ::write(fd, text.data(), 1000) < 0) {
            }
            if (fd >= 0) ::close(fd);
            ::signal(SIGPIPE, previous);
        };
        call.setup = [] {
            // SIGQUIT dumps core by default; a limit of 0 keeps that file from being written.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        };
        const ProgramRun run = RunProgram(kCli, call);
        const bool kept = ReadFile(dir / "out.txt") == kOldTarget;
        const auto left = TemporaryFilesIn(dir.path());
        // The program must have died of the very signal and not have exited with a status, so that
        // its caller can see what ended it. For a run that did not exit, `status` holds the
        // signal's number.
        Record(
            {"SIG" + ByteString(sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : "?") +
                 " mid-run, with the temporary file written",
             "ziqiao-cli", run.Describe() + (seen ? "" : "; NO TEMPORARY FILE SEEN"), "-",
             ByteString(kept ? "untouched" : "CHANGED") + (left.empty() ? "" : "; LEFT " + left[0]),
             seen && !run.exited && run.status == signal && kept && left.empty()
                 ? MatrixRow::Pass
                 : MatrixRow::Fail});
    }

    // SIGTERM while files of a batch wait, written and closed, for their
    // renames: every target as it was, no temporary file left.
    {
        Fresh();
        ::mkdir((dir / "out").c_str(), 0755);
        // Both targets exist with old text, so a rename done too early shows as a change and not
        // merely as a new file.
        for (const char* name : {"a.txt", "b.txt"}) {
            WriteFile(dir / name, Big5Text(300));
            WriteFile(dir / "out" + "/" + name, kOldTarget);
        }
        ::mkfifo((dir / "fifo").c_str(), 0644);
        ProgramCall call =
            Call(Args({"-d", dir / "out", dir / "a.txt", dir / "b.txt", dir / "fifo"}));
        bool seen = false;
        call.whileRunning = [&](pid_t pid) {
            const int fd = OpenFifoWriter(dir / "fifo", pid);
            const ByteString text = Big5Text(1536 * 1024);
            if (fd >= 0 && ::write(fd, text.data(), text.size() - 1000) < 0) ADD_FAILURE();
            for (int i = 0; i < 2000 && !seen; ++i) {
                // Three temporary files mean that a.txt and b.txt are finished and held back while
                // the FIFO's output is under way: the moment at which the signal has the most to
                // undo.
                seen = TemporariesOf(pid, dir / "out") == 3;
                if (!seen) ::usleep(1000);
            }
            ::kill(pid, SIGTERM);
            void (*previous)(int) = ::signal(SIGPIPE, SIG_IGN);
            if (fd >= 0 && ::write(fd, text.data(), 1000) < 0) {
            }
            if (fd >= 0) ::close(fd);
            ::signal(SIGPIPE, previous);
        };
        const ProgramRun run = RunProgram(kCli, call);
        // Both must be old. One new and one old target would be a batch carried out by half.
        const bool kept =
            ReadFile(dir / "out/a.txt") == kOldTarget && ReadFile(dir / "out/b.txt") == kOldTarget;
        const auto left = TemporaryFilesIn(dir / "out");
        Record(
            {"SIGTERM with a batch of two files waiting for their renames", "ziqiao-cli",
             run.Describe() + (seen ? "" : "; NOT ALL THREE TEMPORARY FILES SEEN"), "-",
             ByteString(kept ? "untouched" : "CHANGED") + (left.empty() ? "" : "; LEFT " + left[0]),
             seen && !run.exited && run.status == SIGTERM && kept && left.empty()
                 ? MatrixRow::Pass
                 : MatrixRow::Fail});
    }

    // A replaced file keeps its ACL: the group bits stay the mask, not a widening.
    {
        Fresh();
        Usual();
        const ByteString out = dir / "out.txt";
        ::chmod(out.c_str(), 0640);
        // On a file of mode 0640 this entry raises the mask to rw, and the group bits of the mode
        // then show the mask. Copying those bits alone would give the owning group a right it did
        // not have.
        if (RunProcess("setfacl", {"setfacl", "-m", "u:nobody:rw", out}).status != 0) {
            Skip("-o onto a file with an ACL", "ziqiao-cli", "setfacl failed (no acl package?)");
        } else {
            const ByteString acl = XattrOf(out, "system.posix_acl_access");
            ::setxattr(out.c_str(), "user.note", "kept", 4, 0);
            struct stat before {};
            ::stat(out.c_str(), &before);
            const ProgramRun run = RunProgram(kCli, Call(Args({"-o", out, dir / "in.txt"})));
            struct stat after {};
            ::stat(out.c_str(), &after);
            // The ACL is compared as raw bytes, so a lost entry or another mask shows even where
            // the mode looks the same.
            const bool same = XattrOf(out, "system.posix_acl_access") == acl &&
                              XattrOf(out, "user.note") == "kept" &&
                              (after.st_mode & 07777) == (before.st_mode & 07777);
            Record({"-o onto a file with an ACL (setfacl) and a user xattr", "ziqiao-cli",
                    run.Describe() + (run.err.empty() ? "" : ": " + run.err), "unchanged",
                    same ? "converted; ACL, xattr and mode kept" : "ACL, XATTR OR MODE LOST",
                    run.exited && run.status == 0 && same ? MatrixRow::Pass : MatrixRow::Fail});
        }
    }

    // A user who may write the file but not give it away keeps its group.
    if (!root) {
        Skip("replaced by a non-owner in its group", "ziqiao-cli", notRoot);
    } else {
        Fresh();
        ::chmod(dir.path().c_str(), 0755);
        // The umask may take bits away from mkdir's mode, so chmod follows. The folder above is
        // opened as well, or nobody could not get to this one.
        const ByteString shared = dir / "shared";
        ::mkdir(shared.c_str(), 0777);
        ::chmod(shared.c_str(), 0777);
        WriteFile(shared + "/in.txt", Big5Text(300));
        WriteFile(shared + "/out.txt", kOldTarget);
        // It is given to the process as a supplementary group, which entitles it to hand its own
        // new file to that group without being root.
        constexpr gid_t kGroup = 100;  // not nobody's own
        ::chown((shared + "/out.txt").c_str(), 0, kGroup);
        ::chmod((shared + "/out.txt").c_str(), 0664);
        const ProgramRun run = RunProgram(
            kCli, Call(Args({"-o", shared + "/out.txt", shared + "/in.txt"}), [] {
                const gid_t groups[] = {kGroup};
                // The order matters: after setuid the process has no right left to change its
                // groups. If one step fails it leaves with 125 before the program starts, so the
                // row cannot pass while still running as root.
                if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(125);
            }));
        struct stat st {};
        ::stat((shared + "/out.txt").c_str(), &st);
        // The new file belongs to the user who made it, which he cannot change; the group is what
        // can be kept, so the others in it do not lose their access.
        const bool grouped = st.st_gid == kGroup && st.st_uid == kNobody;
        Record({"replaced by a non-owner in its group (nobody, group 100)", "ziqiao-cli",
                run.Describe() + (run.err.empty() ? "" : ": " + run.err), "unchanged",
                "owner " + std::to_string(st.st_uid) + ", group " + std::to_string(st.st_gid),
                run.exited && run.status == 0 && grouped ? MatrixRow::Pass : MatrixRow::Fail});
    }
}

// A target its owner made read-only is refused, as cp refuses it, unless
// --force; and a batch keeps within the descriptors the process may have.
TEST_F(CommandLineMatrix, CommandLineProtectedTargetsAndFewDescriptors) {
    if (::geteuid() != 0) {
        Skip("-o onto a read-only target", "ziqiao-cli", "needs root (run as nobody)");
    } else {
        // The same files with and without --force: the folder is open to all, so a rename would
        // work both times, and the refusal must come from the mode of the file.
        for (const bool force : {false, true}) {
            Fresh();
            ::chmod(dir.path().c_str(), 0755);
            const ByteString shared = dir / "shared";
            ::mkdir(shared.c_str(), 0777);
            ::chmod(shared.c_str(), 0777);
            WriteFile(shared + "/in.txt", Big5Text(300));
            WriteFile(shared + "/ro.txt", kOldTarget);
            ::chown((shared + "/ro.txt").c_str(), kNobody, kNobody);
            ::chmod((shared + "/ro.txt").c_str(), 0444);
            // A copy nobody can reach, wherever the build tree is.
            const ByteString program = shared + "/ziqiao-cli";
            std::filesystem::copy_file(kCli, program);
            ::chmod(program.c_str(), 0755);
            std::vector<ByteString> args = {"-s", "--window-format", "-o", shared + "/ro.txt",
                                            shared + "/in.txt"};
            // Put in front, since the order among options is free but the value after -o must stay
            // beside it.
            if (force) args.insert(args.begin(), "--force");
            const ProgramRun run =
                RunProgram(program, Call(args, [] {
                               if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
                           }));
            const bool kept = ReadFile(shared + "/ro.txt") == kOldTarget;
            const ByteString said =
                run.err.empty() ? "" : ": " + run.err.substr(0, run.err.size() - 1);
            // With --force success and new text are wanted; without it exit status 1, the old text
            // and exactly this one line. Success with the old text in place fits neither.
            const bool right =
                force ? run.exited && run.status == 0 && !kept
                      : run.exited && run.status == 1 && kept &&
                            run.err == "ziqiao-cli: " + shared +
                                           "/ro.txt: cannot write: Permission denied\n";
            Record({force ? "-o onto a read-only target of one's own, --force: replaced"
                          : "-o onto a read-only target of one's own: refused",
                    "ziqiao-cli", run.Describe() + ReplaceAll(said, "\n", " / "), "unchanged",
                    kept ? "untouched" : "replaced", right ? MatrixRow::Pass : MatrixRow::Fail});
        }
    }

    // 200 files into a folder, 40 descriptors in all.
    Fresh();
    ::mkdir((dir / "out").c_str(), 0755);
    // -q keeps the batch quiet, so standard error must be empty and any text there is a failure.
    std::vector<ByteString> args = {"-s", "--force", "-q", "-d", dir / "out"};
    for (int i = 0; i < 200; ++i) {
        const ByteString name = dir / (std::to_string(i) + ".txt");
        WriteFile(name, Big5Text(300));
        args.push_back(name);
    }
    const ProgramRun run = RunProgram(kCli, Call(args, [] {
                                          // 40 descriptors are a fifth of the number of files, so
                                          // outputs that wait for their renames cannot each keep
                                          // one open.
                                          const rlimit few{40, 40};
                                          ::setrlimit(RLIMIT_NOFILE, &few);
                                      }));
    // A count of exactly 200 checks two things: no file is missing, and no temporary file stands
    // among them.
    const std::size_t written = NamesIn(dir / "out").size();
    Record({"200 files in a batch under ulimit -n 40", "ziqiao-cli",
            run.Describe() + (run.err.empty() ? "" : ": " + run.err.substr(0, 200)), "-",
            std::to_string(written) + " of 200 written",
            run.exited && run.status == 0 && written == 200 && run.err.empty() ? MatrixRow::Pass
                                                                               : MatrixRow::Fail});
}

// The source under another program's hands while it is read, and a read
// error half-way: in this process, through read calls that act on cue.
TEST_F(CommandLineMatrix, CommandLineSourceChangesDuringTheRun) {
    // The change happens at the second read, so the text has to be longer than one read brings.
    const ByteString text = Big5Text(600 * 1024);  // several reads
    struct Case {
        const char* fault;
        // Empty for the row with the read error, where the read itself fails instead.
        std::function<void(const ByteString&)> act;  // on the second read
        int status;
        const char* why;  // what standard error says of the source
    };
    const Case cases[] = {
        {"source grows during the run",
         [](const ByteString& p) {
             // The file is opened anew and appended to, as another program would do it; the
             // converter's own descriptor sees a file that has grown.
             const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
             if (::write(fd, "more\n", 5) != 5) ADD_FAILURE();
             ::close(fd);
         },
         1, "changed while it was read"},
        {"source shrinks during the run",
         [](const ByteString& p) {
             if (::truncate(p.c_str(), 1000) != 0) ADD_FAILURE();
         },
         1, "changed while it was read"},
        {"source replaced (renamed over) during the run",
         [](const ByteString& p) {
             // The rename gives the name to another file while the open descriptor still reads the
             // old one to its end. Contents and size seen through the descriptor do not change, so
             // only a look at the name can tell.
             WriteFile(p + ".new", "another program's file\n");
             ::rename((p + ".new").c_str(), p.c_str());
         },
         1, "replaced by another file while it was read"},
        {"read error (EIO) in the middle of the file", {}, 1, nullptr},
    };
    for (const Case& c : cases) {
        for (const bool inPlace : {false, true}) {
            Fresh();
            const ByteString in = dir / "in.txt", out = dir / "out.txt";
            WriteFile(in, text);
            WriteFile(out, kOldTarget);
            // All calls are the real ones except read, so the rest of the run works on true files.
            ziqiao::cli::SystemCalls calls = ziqiao::cli::SystemCalls::Real();
            int reads = 0;
            calls.read = [&](int fd, void* buffer, std::size_t n) -> ssize_t {
                // The count is for this run, since `reads` is new in each round. The act happens
                // before the second read is passed on, when the first part of the text has been
                // taken in.
                if (++reads == 2) {
                    if (!c.act) {
                        errno = EIO;
                        return -1;
                    }
                    c.act(in);
                }
                return ::read(fd, buffer, n);
            };
            // Standard error goes to a file in memory, so it is neither among the files under test
            // nor able to block as a full pipe would. Input and output are both /dev/null.
            const int err = ::memfd_create("err", MFD_CLOEXEC);
            const int nul = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            std::vector<ByteString> args = {"-s", "--force", "--window-format"};
            if (inPlace) {
                args.push_back("--in-place");
            } else {
                args.push_back("-o");
                args.push_back(out);
            }
            args.push_back(in);
            const ByteString before = inPlace ? ReadFile(in) : ByteString();
            // Called directly and not as a program: the replaced read function exists in this
            // process alone.
            const int status = ziqiao::cli::RunCli(args, {nul, nul, err, false}, calls);
            const ByteString said = ReadAllFrom(err);
            ::close(err);
            ::close(nul);
            const ByteString target = inPlace ? dir / "in.txt" : out;
            // Read after the run. In place, the source was altered on cue and cannot be compared
            // with its old text, so the check is that the conversion of the original text does not
            // stand there.
            const ByteString now = ReadFile(target);
            // In place, what stands there is the other program's: kept.
            const bool kept = inPlace ? now != ziqiao::testing::ReferenceRun(big5ToGb(), text, true)
                                      : now == kOldTarget;
            // A changed source names both files, the source with the reason and the target that
            // was left alone. The read error has the same plain line as a source that cannot be
            // read from the start.
            const ByteString expected = c.why != nullptr ? "ziqiao-cli: " + in + ": " + c.why +
                                                               "; " + target + " left as it was\n"
                                                         : CliLine(in, "cannot read", EIO);
            ByteString shown = said;
            if (!shown.empty() && shown.back() == '\n') shown.pop_back();
            // Beside status, message and target, no temporary file may be left: in these rows part
            // of the output was already prepared when the run was given up.
            Record({ByteString(c.fault) + (inPlace ? " (--in-place)" : " (-o)"),
                    "ziqiao-cli in process", "exit " + std::to_string(status) + ": " + shown, "-",
                    kept ? "not replaced" : "REPLACED",
                    status == c.status && said == expected && kept &&
                            TemporaryFilesIn(dir.path()).empty()
                        ? MatrixRow::Pass
                        : MatrixRow::Fail});
            (void)before;
        }
    }
}

}  // namespace
