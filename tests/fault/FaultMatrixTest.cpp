// Every fault where it can strike, for the window's run and for the command
// line: what the user is told, and what is on disk afterwards. Each test
// prints its rows as a table at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "AllocationFaults.h"
#include "ConverterCore.h"
#include "FaultSupport.h"
#include "FileHelpers.h"
#include "ReferenceScan.h"
#include "TestApp.h"
#include "WinApp.h"

namespace {

using ziqiao::MessageBoxRequest;
using namespace ziqiao::fault;
namespace allocation = ziqiao::testing::allocation;

ByteString Bytes(std::initializer_list<int> bytes) {
    ByteString s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// BIG5 text with ASCII, tabs and CR LF, about `size` bytes long.
ByteString Big5Text(std::size_t size) {
    const ByteString line = Bytes({0xA4, 0xA4, 0xA4, 0xE5, 0xA6, 0x72, ' ', 'a', 'b', '\t', 0xB0,
                                   0xEA, 0xBB, 0x4F, '\r', '\n'});
    ByteString text;
    while (text.size() < size) text += line;
    return text;
}

ByteString IconName(unsigned type) {
    ByteString name;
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
    message.replace(message.find("%1"), 2, path);
    return message;
}

// A big file is compared by its size and modification time, a small one whole.
ByteString Fingerprint(const ByteString& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "absent";
    if (!S_ISREG(st.st_mode) || st.st_size > (4 << 20))
        return std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    return "bytes:" + Contents(path).value_or("");
}

// ---- The window's run -----------------------------------------------------

// What the run left in memory and the boxes it showed, as sent back by a
// child (or taken in the test's own process).
struct WindowRun {
    std::int64_t textLength = 0;
    std::int64_t lineCount = 0;
    std::int64_t allocations = 0;
    std::vector<std::pair<ByteString, unsigned>> boxes;
    ByteString failure;  // how a child ended, if not cleanly
};

std::vector<ByteString> Encode(const CConverterCore& core, const ziqiao::RecordingMessageBox& boxes,
                               std::int64_t allocations) {
    std::vector<ByteString> fields = {std::to_string(core.GetTextLength()),
                                      std::to_string(core.GetLineCount()),
                                      std::to_string(allocations)};
    for (const MessageBoxRequest& box : boxes.shown) {
        fields.push_back(box.text);
        fields.push_back(std::to_string(box.type));
    }
    return fields;
}

WindowRun Decode(const ChildResult& child) {
    WindowRun run;
    if (!child.Clean() || child.fields.size() < 3) {
        run.failure = child.Describe();
        return run;
    }
    run.textLength = std::stoll(child.fields[0]);
    run.lineCount = std::stoll(child.fields[1]);
    run.allocations = std::stoll(child.fields[2]);
    for (std::size_t i = 3; i + 1 < child.fields.size(); i += 2)
        run.boxes.emplace_back(child.fields[i],
                               static_cast<unsigned>(std::stoul(child.fields[i + 1])));
    return run;
}

class FaultMatrix : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        std::cout << "\nFault matrix (" << (kAddressSanitizer ? "sanitizer build" : "default build")
                  << ")\n";
        PrintMatrix(std::cout, Rows());
    }
    static std::vector<MatrixRow>& Rows() {
        static std::vector<MatrixRow> rows;
        return rows;
    }
    void Record(MatrixRow row) {
        row.outcome = ReplaceAll(row.outcome, dir.path(), "<tmp>");
        if (row.result == MatrixRow::Fail)
            ADD_FAILURE() << row.fault << " (" << row.program << "): " << row.outcome
                          << " | source " << row.source << " | target " << row.target;
        Rows().push_back(std::move(row));
    }
    void Skip(const ByteString& fault, const ByteString& program, const ByteString& reason) {
        Record({fault, program, "not produced: " + reason, "-", "-", MatrixRow::Skipped});
    }

    // Chooses the files in the window and runs its command: in this process,
    // or in a child that `setup` prepares first (limits, dropped rights).
    // `chosen` runs between choosing the files and pressing "转换".
    WindowRun RunWindow(const ByteString& source, const ByteString& target,
                        const std::function<void()>& setup = {},
                        const std::function<void()>& chosen = {}) {
        CConverterCore core;
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
        core.m_nLineCount = -1;  // tells whether the split came back
        if (chosen) chosen();
        auto run = [&](std::vector<ByteString>& fields) {
            t.boxes.shown.clear();
            ziqiao::DispatchCommand([&] { core.OnConvert(); });
            fields = Encode(core, t.boxes, 0);
        };
        if (!setup) {
            std::vector<ByteString> fields;
            run(fields);
            ChildResult self;
            self.exited = true;
            self.status = 0;
            self.fields = std::move(fields);
            return Decode(self);
        }
        return Decode(InChild([&](std::vector<ByteString>& fields) {
            setup();
            run(fields);
        }));
    }

    ByteString Outcome(const WindowRun& run) const {
        if (!run.failure.empty()) return "child " + run.failure;
        if (run.boxes.empty()) return "no message";
        ByteString text;
        for (const auto& [message, type] : run.boxes) {
            if (!text.empty()) text += " + ";
            text += message + " [" + IconName(type) + "]";
        }
        return text;
    }

    ConversionTable big5ToGb() const { return t.app.GetBig5ToGbTable(); }

    TempDir dir;
    TestApp t;
};

struct WindowCase {
    const char* fault;
    // Sets the files up and returns {source, target, path in the message}.
    std::function<std::array<ByteString, 3>(const TempDir&)> prepare;
    const char* text;  // the cause's text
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
    if (!Exists(dir / "in.txt")) WriteFile(dir / "in.txt", Big5Text(300));
    if (!Exists(dir / "out.txt")) WriteFile(dir / "out.txt", kOldTarget);
    return {source, target, named};
}

TEST_F(FaultMatrix, WindowRun) {
    // A file owned by root that no one may read or write, for a process that
    // cannot override permission bits.
    auto lockedUp = [](const ByteString& path, const ByteString& contents) {
        WriteFile(path, contents);
        ::chmod(path.c_str(), 0);
    };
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
        std::filesystem::remove_all(dir.path());
        ::mkdir(dir.path().c_str(), 0700);
        if (c.producible) {
            if (const ByteString why = c.producible(dir); !why.empty()) {
                Skip(c.fault, "window", why);
                continue;
            }
        }
        const auto [source, target, named] = c.prepare(dir);
        std::optional<LockHolder> holder;
        if (c.held) holder.emplace(named);

        const ByteString sourceBefore = c.vanishes ? ByteString("absent") : Fingerprint(source);
        const std::optional<ByteString> targetBefore = Contents(target);
        const ByteString complete =
            ziqiao::testing::ReferenceRun(big5ToGb(), Contents(source).value_or(""), true);
        const WindowRun run = RunWindow(source, target, c.childSetup, [&] {
            if (c.vanishes) ::unlink(source.c_str());
        });
        holder.reset();

        const bool sourceKept = Fingerprint(source) == sourceBefore;
        const bool device = target == "/dev/full";
        const TargetState state = device ? TargetState{TargetState::Empty, 0, complete.size()}
                                         : StateOf(Contents(target), targetBefore, complete);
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

    // A write that fails half-way: a file system that fills up.
    std::filesystem::remove_all(dir.path());
    ::mkdir(dir.path().c_str(), 0700);
    const char* fullFault = "target on a file system that fills up (64 KiB tmpfs)";
    SmallTmpfs small(dir / "small", "64k");
    if (!small.Mounted()) {
        Skip(fullFault, "window", small.Reason() + "; the /dev/full row stands for it");
        return;
    }
    WriteFile(dir / "in.txt", Big5Text(200 * 1024));
    const ByteString target = small.Path() + "/out.txt";
    const ByteString sourceBefore = Fingerprint(dir / "in.txt");
    const ByteString complete =
        ziqiao::testing::ReferenceRun(big5ToGb(), ReadFile(dir / "in.txt"), true);
    const WindowRun run = RunWindow(dir / "in.txt", target);
    const TargetState state = StateOf(Contents(target), std::nullopt, complete);
    const bool sourceKept = Fingerprint(dir / "in.txt") == sourceBefore;
    Record(
        {fullFault, "window", Outcome(run), sourceKept ? "unchanged" : "CHANGED", state.Describe(),
         run.boxes.size() == 1 && run.boxes[0].first == Message("在存取 %1 时磁盘已满。", target) &&
                 run.boxes[0].second == (MB_OK | MB_ICONSTOP) && sourceKept &&
                 state.kind == TargetState::Partial
             ? MatrixRow::Pass
             : MatrixRow::Fail});
}

// Memory running out in each phase of the run. Under an address-space cap
// (a child process) where the sanitizer allows one, and allocation by
// allocation through the replaced operator new everywhere.
TEST_F(FaultMatrix, WindowRunOutOfMemory) {
    const unsigned kMemoryBox = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
    auto memoryReported = [&](const WindowRun& run) {
        return run.failure.empty() && run.boxes.size() == 1 && run.boxes[0].first == "内存不足。" &&
               run.boxes[0].second == kMemoryBox;
    };

    struct CapCase {
        const char* fault;
        std::function<void(const ByteString&)> write;  // the source
        std::uint64_t budget;                          // above what the child maps already
        TargetState::Kind target;
        // The run stopped where it should: from what it left in memory.
        std::function<bool(const WindowRun&, std::int64_t sourceSize, std::int64_t lines)> where;
        const char* whereText;
    };
    const CapCase caps[] = {
        {"memory out while reading (512 MiB source, 256 MiB free)",
         [](const ByteString& path) {
             std::ofstream f(path, std::ios::binary);
             f.seekp(512 << 20);
             f.put('x');
         },
         256u << 20, TargetState::Untouched,
         [](const WindowRun& r, std::int64_t, std::int64_t) {
             return r.lineCount == -1 && r.textLength == 0;
         },
         "nothing read, no split"},
        {"memory out while splitting (8 M short lines, 64 MiB free)",
         [](const ByteString& path) {
             ByteString lines;
             for (int i = 0; i < (8 << 20); ++i) lines += "a\n";
             WriteFile(path, lines);
         },
         64u << 20, TargetState::Untouched,
         [](const WindowRun& r, std::int64_t size, std::int64_t) {
             return r.lineCount == -1 && r.textLength == size + 1;
         },
         "all read, split unfinished"},
        {"memory out while building the output (tabs to blanks, 208 MiB free)",
         [](const ByteString& path) {
             ByteString text;
             const ByteString line = ByteString(99, '\t') + "\n";
             while (text.size() < (16u << 20)) text += line;
             WriteFile(path, text);
         },
         208u << 20, TargetState::Empty,
         [](const WindowRun& r, std::int64_t, std::int64_t lines) { return r.lineCount == lines; },
         "split and converted, output not built"},
    };
    for (const CapCase& c : caps) {
        SCOPED_TRACE(c.fault);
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
        if (st.st_size < (64 << 20)) {
            const ByteString text = ReadFile(dir / "in.txt");
            lines += std::count(text.begin(), text.end(), '\n');
        }
        const std::uint64_t budget = c.budget;
        const WindowRun run =
            RunWindow(dir / "in.txt", dir / "out.txt", [budget] { LimitAddressSpace(budget); });
        const bool sourceKept = Fingerprint(dir / "in.txt") == sourceBefore;
        const TargetState state = StateOf(Contents(dir / "out.txt"), ByteString(kOldTarget), "-");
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
        CConverterCore core;
        const ByteString source = Big5Text(4096) + ByteString(40, 'x') + "\n" + Big5Text(600);
        core.m_strText = source + "\n";
        core.m_nLineCount = core.SplitLines();
        allocation::FailAll();
        core.ConvertToSimplified();
        core.ConvertToTraditional();
        const std::int64_t asked = allocation::Disarm();

        CConverterCore expected;
        expected.m_strText = source + "\n";
        expected.m_nLineCount = expected.SplitLines();
        bool converted = core.m_nLineCount == expected.m_nLineCount;
        for (std::size_t i = 0; converted && i < core.m_lines.size(); ++i) {
            const ByteString once =
                ziqiao::testing::ReferenceScan(big5ToGb(), expected.m_lines[i], true);
            converted = core.m_lines[i] ==
                        ziqiao::testing::ReferenceScan(t.app.GetGbToBig5Table(), once, false);
        }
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
    const std::int64_t sourceLines = 1 + std::count(source.begin(), source.end(), '\n');
    auto runFailing = [&](std::int64_t nth) {
        ::unlink((dir / "out.txt").c_str());
        CConverterCore core;
        core.m_strSourcePath = core.m_strSourceShown = dir / "in.txt";
        core.m_strTargetPath = core.m_strTargetShown = dir / "out.txt";
        core.m_nLineCount = -1;
        return Decode(InChild([&](std::vector<ByteString>& fields) {
            t.boxes.shown.clear();
            t.boxes.shown.reserve(4);
            allocation::FailNth(nth);
            ziqiao::DispatchCommand([&] { core.OnConvert(); });
            const std::int64_t asked = allocation::Disarm();
            fields = Encode(core, t.boxes, asked);
        }));
    };
    const WindowRun counted = runFailing(0);
    ASSERT_TRUE(counted.failure.empty()) << counted.failure;
    ASSERT_EQ(counted.boxes.size(), 1u);
    ASSERT_EQ(counted.boxes[0].first, ziqiao::kConvertedText);
    ASSERT_EQ(ReadFile(dir / "out.txt"), complete);
    const std::int64_t total = counted.allocations;
    ASSERT_GT(total, 0);

    struct Phase {
        std::vector<std::int64_t> nth;
        std::map<ByteString, int> outcomes, targets;
        bool pass = true;
    };
    std::map<ByteString, Phase> phases;
    std::vector<ByteString> order;
    for (std::int64_t nth = 1; nth <= total; ++nth) {
        const WindowRun run = runFailing(nth);
        const TargetState state = StateOf(Contents(dir / "out.txt"), std::nullopt, complete);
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
        const bool right = memoryReported(run) && ReadFile(dir / "in.txt") == source &&
                           (state.kind == TargetState::Absent || state.kind == TargetState::Empty ||
                            state.kind == TargetState::Complete);
        EXPECT_TRUE(right) << "allocation " << nth << " of " << total << ": " << Outcome(run)
                           << ", target " << state.Describe();
        p.pass = p.pass && right;
    }
    auto join = [](const std::map<ByteString, int>& counts) {
        ByteString text;
        for (const auto& [what, n] : counts)
            text += (text.empty() ? "" : " / ") + what + (n > 1 ? " ×" + std::to_string(n) : "");
        return text;
    };
    for (const ByteString& name : order) {
        const Phase& p = phases[name];
        Record({"memory out, allocation " + std::to_string(p.nth.front()) +
                    (p.nth.size() > 1 ? "-" + std::to_string(p.nth.back()) : "") + " of " +
                    std::to_string(total) + " fails: " + name,
                "window", join(p.outcomes), "unchanged" + ByteString(p.pass ? "" : "?"),
                join(p.targets), p.pass ? MatrixRow::Pass : MatrixRow::Fail});
    }
}

}  // namespace
