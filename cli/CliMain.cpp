#include "cli/CliMain.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/Batch.h"
#include "cli/CliOptions.h"
#include "cli/FileIdentity.h"
#include "cli/InputCheck.h"
#include "cli/LinkResolution.h"
#include "cli/LossReport.h"
#include "cli/Messages.h"
#include "cli/OutputSink.h"
#include "cli/ParallelConverter.h"
#include "cli/Progress.h"
#include "cli/QuotedName.h"
#include "cli/ReplacingFile.h"
#include "cli/System.h"
#include "cli/TreeWalk.h"
#include "cli/WordTables.h"
#include "convert/Direction.h"
#include "convert/PairScan.h"
#include "platform/Exceptions.h"
#include "platform/FileAttributes.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"
#include "resources/LinkedTables.h"
#include "text/StreamConverter.h"

namespace ziqiao::cli {
namespace {

constexpr const char* kProgram = "ziqiao-cli";
const ByteString kStandardInput = "<stdin>";
const ByteString kStandardOutput = "<stdout>";

[[noreturn]] void RaiseErrno(int err, const ByteString& path) {
    throw CFileException(CFileException::ErrnoToCause(err, path), err, path);
}

// An output that is one of the inputs, under whatever name.
struct OutputIsInput {
    ByteString path;
};

// A failure the command line words itself: "NAME: TEXT[: CAUSE]".
struct PlainFailure {
    ByteString path;
    ByteString text;
    int err = 0;  // the system's cause, if any
};

// What the run was doing with a file when it failed, for the message.
enum class Doing { Open, Write };

// What the conversion of one file has of its own: where a file below a
// folder goes, and, on a worker, where its messages wait and its progress;
// what it was doing, for a failure's message.
struct FileContext {
    std::optional<ByteString> target;
    ByteString* messages = nullptr;
    Progress* progress = nullptr;
    Doing doing = Doing::Open;
};
thread_local FileContext t_file;

class Run {
public:
    Run(const CliOptions& options, const CliStreams& streams, const SystemCalls& calls,
        ConversionTable table, const WordConverter* words)
        : m_options(options),
          m_streams(streams),
          m_calls(calls),
          m_table(table),
          m_words(words),
          m_progress(calls, streams.err, streams.errIsTerminal && !options.quiet),
          m_outputIdentity(IdentityOfAnyFile(streams.out)),
          m_jobs(options.jobs != 0 ? options.jobs : DefaultJobs()) {}

    int All() {
        std::vector<ByteString> inputs = m_options.inputs;
        if (inputs.empty()) inputs.push_back("-");
        // Many files are synced together, one file on its own.
        if (inputs.size() > 1 || m_options.recursive) m_batch.emplace(m_calls, !m_options.noSync);
        std::deque<Item> items;
        // A pipe or device waits for its other end: such inputs are read in their turn.
        bool allRegular = true;
        for (const ByteString& input : inputs) {
            if (m_options.recursive && IsFolder(input)) {
                Tree(input, items);
            } else {
                items.emplace_back(input, std::nullopt, true, false);
                allRegular = allRegular && IsRegular(input);
            }
        }
        const std::size_t files = static_cast<std::size_t>(
            std::count_if(items.begin(), items.end(), [](const Item& i) { return i.file; }));
        const unsigned jobs = m_jobs;
        // Files written to standard output go one after another; files of their own, up to
        // one on each processor.
        const bool toFiles = m_options.outputDir || m_options.inPlace || m_options.output;
        if (toFiles && allRegular && files > 1 && jobs > 1 && Independent(items))
            RunTogether(items, std::min<std::size_t>(jobs, files));
        else
            RunInTurn(items);
        if (m_batch) Flush();
        if (m_skipped > 0)
            Say(ByteString(kProgram) + ": " + std::to_string(m_skipped) +
                (m_skipped == 1 ? " file" : " files") + " skipped\n");
        if (m_failed) return kFileFailed;
        if (m_refused) return kSuspicious;
        return m_lost ? kCharactersLost : kSuccess;
    }

private:
    // "ziqiao-cli: NAME: WHAT: CAUSE", the cause in the system's words.
    static ByteString FileLine(const ByteString& name, const ByteString& what, int err) {
        ByteString line = ByteString(kProgram) + ": " + QuotedName(name) + ": " + what;
        if (err != 0) line += ": " + SystemCause(err);
        return line + "\n";
    }

    const char* WhatFailed(const CFileException& e) const {
        // A hold that another run has: the system's "try again" says nothing.
        if (e.m_lOsError == EWOULDBLOCK) return _("in use by another program");
        switch (t_file.doing) {
            case Doing::Open:
                return _("cannot open");
            case Doing::Write:
                break;
        }
        if (e.m_lOsError == ENOENT && e.m_cause == CFileException::badPath)
            return _("no folder to write it in");
        return _("cannot write");
    }

    // One file to convert, or what the walk of a folder had to say, in the
    // order of the run.
    struct Item {
        Item(ByteString p, std::optional<ByteString> t, bool isFile, bool below)
            : path(std::move(p)), target(std::move(t)), file(isFile), inTree(below) {}
        ByteString path;
        std::optional<ByteString> target;  // below a folder, where it goes
        bool file = true;
        bool inTree = false;
        ByteString said;  // a worker's messages, written in this order
        int status = kSuccess;
        bool done = false;
    };

    // Whether the files could go in any order: no file is named twice, and
    // none is the output of another. Otherwise the order of the names
    // decides which is converted, and they go in turn.
    bool Independent(const std::deque<Item>& items) const {
        std::set<std::pair<std::uint64_t, std::uint64_t>> inputs;
        for (const Item& item : items) {
            if (!item.file) continue;
            const std::optional<FileIdentity> id = IdentityOfAnyFile(item.path);
            if (!id || !inputs.insert({id->volume, id->file}).second) return false;
        }
        for (const Item& item : items) {
            if (!item.file) continue;
            const std::optional<ByteString> target =
                item.target ? item.target : TargetOf(item.path);
            if (!target) return false;
            if (const std::optional<FileIdentity> id = IdentityOfAnyFile(*target);
                id && !m_options.inPlace && inputs.count({id->volume, id->file}) > 0)
                return false;
        }
        return true;
    }

    void RunInTurn(std::deque<Item>& items) {
        for (Item& item : items) {
            if (item.file) {
                t_file.target = item.target;
                item.status = One(item.path);
                t_file.target.reset();
            } else {
                Say(item.said);
            }
            Finished(item);
            if (m_outputBroken) break;
        }
    }

    // Up to `workers` files at once, each on one thread. Each file's
    // messages wait until those of every file before it are written.
    void RunTogether(std::deque<Item>& items, std::size_t workers) {
        Pairs();
        if (m_options.report) m_display.emplace();
        std::atomic<std::size_t> next{0};
        std::size_t written = 0;
        auto work = [&] {
            Progress quiet(m_calls, m_streams.err, false);
            for (std::size_t i; (i = next++) < items.size();) {
                Item& item = items[i];
                if (item.file) {
                    t_file = {item.target, &item.said, &quiet};
                    item.status = One(item.path);
                    t_file = {};
                }
                const std::lock_guard lock(m_shared);
                item.done = true;
                for (; written < items.size() && items[written].done; ++written) {
                    const ByteString& text = items[written].said;
                    if (!text.empty()) [[maybe_unused]]
                        const ssize_t n = m_calls.write(m_streams.err, text.data(), text.size());
                    Finished(items[written]);
                }
            }
        };
        std::vector<std::thread> threads;
        // Fewer threads than asked for still convert everything.
        try {
            for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
        } catch (const std::system_error&) {
        }
        work();
        for (std::thread& thread : threads) thread.join();
    }

    void Finished(const Item& item) {
        if (item.inTree && item.status == kSuspicious) ++m_skipped;
        Note(item.status);
    }

    void Note(int status) {
        m_failed = m_failed || status == kFileFailed;
        m_refused = m_refused || status == kSuspicious;
        m_lost = m_lost || status == kCharactersLost;
    }

    static bool IsRegular(const ByteString& path) {
        const ResolvedPath resolved = ResolveLinks(path);
        FileStatus st;
        return resolved.error == 0 && StatusOf(resolved.path, st) == 0 && st.Regular();
    }

    static bool IsFolder(const ByteString& path) {
        const ResolvedPath resolved = ResolveLinks(path);
        FileStatus st;
        return resolved.error == 0 && StatusOf(resolved.path, st) == 0 && st.Folder();
    }

    // The files below `root`, each to be converted on its own; with -d into
    // the same names under DIR/ROOT, whose folders are made now.
    void Tree(const ByteString& root, std::deque<Item>& items) {
        Item said{root, std::nullopt, false, true};
        t_file.messages = &said.said;
        auto keep = [&] {
            if (!said.said.empty() || said.status != kSuccess) items.push_back(said);
            said.said.clear();
            said.status = kSuccess;
        };
        std::optional<ByteString> base;
        if (m_options.outputDir) {
            base = *m_options.outputDir + "/" + BaseName(root);
            if (!MakeFolder(*base, said.status)) {
                keep();
                t_file.messages = nullptr;
                return;
            }
        }
        for (const TreeEntry& entry : WalkTree(root, m_options.followLinks)) {
            const std::optional<ByteString> target =
                base ? std::optional(*base + "/" + entry.relative) : std::nullopt;
            switch (entry.kind) {
                case TreeEntry::Kind::Folder:
                    if (target) MakeFolder(*target, said.status);
                    break;
                case TreeEntry::Kind::File:
                    items.emplace_back(entry.path, target, true, true);
                    break;
                case TreeEntry::Kind::Skipped:
                    Say(ByteString(kProgram) + ": " + QuotedName(entry.path) + ": " + entry.why +
                        "\n");
                    ++m_skipped;
                    said.status = kFileFailed;
                    break;
                case TreeEntry::Kind::Failed:
                    SayFileError(
                        CFileException(CFileException::ErrnoToCause(entry.error, entry.path),
                                       entry.error, entry.path));
                    said.status = kFileFailed;
                    break;
            }
            keep();
        }
        t_file.messages = nullptr;
    }

    bool MakeFolder(const ByteString& path, int& status) {
        const int err = cli::MakeFolder(path);
        if (err == 0) return true;
        t_file.doing = Doing::Write;
        SayFileError(CFileException(CFileException::ErrnoToCause(err, path), err, path));
        status = kFileFailed;
        return false;
    }

    void FlushIfFull() {
        if (m_batch && m_batch->Full()) Flush();
    }

    void Flush() {
        m_batch->Flush([this](const CFileException& e) {
            SayFileError(e);
            Note(kFileFailed);
        });
    }

    // Written in place of `sink->Commit()`: a replaced file joins the batch
    // where there is one. Gives the identity the target takes, once known.
    std::optional<FileIdentity> Commit(std::unique_ptr<OutputSink>& sink, UniqueFd& source,
                                       std::uint64_t bytes) {
        auto* replacing = dynamic_cast<ReplacingFile*>(sink.get());
        if (replacing == nullptr) {
            sink->Commit();
            return std::nullopt;
        }
        replacing->SetSync(!m_options.noSync);
        if (!m_batch || replacing->WritesInto()) {
            // In place, the input's own hold is the target's, let go just
            // before the rename (a batch lets go of it itself).
            if (m_options.inPlace && HoldBlocksRename() && !replacing->WritesInto())
                replacing->HoldUntilRename(std::move(source));
            replacing->Commit();
            return std::nullopt;
        }
        // Synced here where the batch cannot sync the whole file system.
        replacing->Close(!SyncsFileSystems() && !m_options.noSync);
        std::optional<FileIdentity> identity = replacing->NewIdentity();
        std::unique_ptr<ReplacingFile> file(replacing);
        sink.release();
        const std::lock_guard lock(m_shared);
        m_batch->Add(std::move(file), std::move(source), bytes);
        FlushIfFull();
        return identity;
    }

    Progress& Prog() { return t_file.progress != nullptr ? *t_file.progress : m_progress; }

    void Say(const ByteString& text) {
        if (t_file.messages != nullptr) {
            *t_file.messages += text;
            return;
        }
        m_progress.Clear();
        [[maybe_unused]] const ssize_t n = m_calls.write(m_streams.err, text.data(), text.size());
    }

    int One(const ByteString& input) {
        const bool standardInput = input == "-";
        const ByteString& name = standardInput ? kStandardInput : input;
        try {
            return Convert(input, name, standardInput);
        } catch (const OutputIsInput& e) {
            Say(ByteString(kProgram) + ": " + QuotedName(e.path) + ": " +
                _("the output is this input; --in-place converts it in place") + "\n");
        } catch (const PlainFailure& e) {
            Say(FileLine(e.path, e.text, e.err));
        } catch (const CFileException& e) {
            SayFileError(e);
        } catch (const std::bad_alloc&) {
            Say(ByteString(kProgram) + ": " + SystemCause(ENOMEM) + "\n");
        }
        return kFileFailed;
    }

    void SayFileError(const CFileException& e) {
        Say(FileLine(e.m_strFileName, WhatFailed(e),
                     e.m_lOsError == EWOULDBLOCK ? 0 : e.m_lOsError));
        if (e.m_strFileName == kStandardOutput) m_outputBroken = true;
    }

    // The file the conversion of `input` replaces, or none for standard output.
    std::optional<ByteString> TargetOf(const ByteString& input) const {
        if (t_file.target) return t_file.target;
        if (m_options.inPlace) return input;
        if (m_options.output) return *m_options.output;
        if (m_options.outputDir) return *m_options.outputDir + "/" + BaseName(input);
        return std::nullopt;
    }

    int Convert(const ByteString& input, const ByteString& name, bool standardInput) {
        t_file.doing = Doing::Open;
        // Standard input is the caller's, and stays open.
        UniqueFd opened;
        if (!standardInput) {
            int err = 0;
            opened = OpenNamed(input, err);
            // Where the system holds a file by its open, a file this run
            // holds alone already was named before.
            if (!opened && err == EWOULDBLOCK && Seen(IdentityOfAnyFile(input))) {
                Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                    _("the same file as an input before it; converted once") + "\n");
                return kSuccess;
            }
            if (!opened) RaiseErrno(err, input);
        }
        const int source = standardInput ? m_streams.in : opened.get();
        FileStatus st;
        if (const int err = StatusOf(source, st); err != 0) RaiseErrno(err, name);
        if (st.Folder()) throw PlainFailure{name, SystemCause(EISDIR)};
        if (m_options.inPlace && !st.Regular())
            throw PlainFailure{name,
                               _("not a regular file; --in-place replaces regular files only")};

        const std::optional<ByteString> target = TargetOf(input);
        RefuseOutputThatIsInput(st, target, name);
        if (!standardInput) {
            // Below a folder copied elsewhere, each name gets its own copy.
            const bool copiedTree = t_file.target && !m_options.inPlace;
            if (!copiedTree && SeenBefore(st)) {
                Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                    _("the same file as an input before it; converted once") + "\n");
                return kSuccess;
            }
            if (const int err = HoldInput(source, st, Hold()); err != 0) RaiseErrno(err, input);
        }

        std::vector<unsigned char> prefix = ReadPrefix(source, name);
        const bool whole = prefix.size() < kCheckedPrefix;
        if (!m_options.force) {
            const Suspicion suspicion = CheckInput(prefix, whole, m_options.direction);
            if (suspicion != Suspicion::None) {
                Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                    SuspicionText(suspicion, m_options.direction) + "; " +
                    _("--force converts it anyway") + "\n");
                return kSuspicious;
            }
        }

        std::unique_ptr<OutputSink> sink = OpenOutput(target);
        StreamConverter converter(Pairs(), m_options.raw ? LineForm::Raw : LineForm::Window);
        if (m_words != nullptr) converter.SetWords(m_words);
        std::optional<LossReport> report;
        if (m_options.report) {
            if (!m_display) m_display.emplace();
            report.emplace(QuotedName(name), m_options.direction, m_options.reportAll, *m_display,
                           [this](std::string_view lines) { Say(ByteString(lines)); });
            converter.SetObserver(&*report);
        }
        Prog().Begin(QuotedName(name), st.Regular() ? static_cast<std::int64_t>(st.size) : -1);

        std::optional<SourceCheck> check;
        ByteString malformedLines;
        if (!m_options.force)
            check.emplace(MakeCheck(QuotedName(name), report ? &malformedLines : nullptr));
        if (check) converter.SetCheck(&*check);

        // A large file without a report goes through the threads; the
        // rest, which they would gain nothing on, through one. Words cross
        // the cut points the threads rely on, so they take one too.
        const unsigned jobs = t_file.progress != nullptr || !st.Regular()
                                  ? 1
                                  : ConvertersFor(st.size, m_jobs, m_options.jobs != 0);
        std::optional<std::uint64_t> parallelLost;
        std::uint64_t total = 0;
        if (jobs > 1 && !whole && !report && m_words == nullptr && st.Regular()) {
            std::size_t from = 0;
            // Checked on the converter threads, so that the reader only reads.
            std::optional<ThreadedCheck> threadedCheck;
            if (check) threadedCheck.emplace(*check, m_options.direction);
            parallelLost =
                ParallelConverter(Pairs(), m_options.raw ? LineForm::Raw : LineForm::Window, jobs)
                    .Run(
                        [&](unsigned char* buffer, std::size_t count) {
                            std::size_t n = 0;
                            if (from < prefix.size()) {
                                n = std::min(count, prefix.size() - from);
                                std::memcpy(buffer, prefix.data() + from, n);
                                from += n;
                            } else {
                                n = Read(source, buffer, count, name);
                            }
                            total += n;
                            return n;
                        },
                        [&](std::span<const unsigned char> bytes) { sink->Write(bytes); },
                        [&](std::uint64_t read) { Prog().Update(read); },
                        threadedCheck ? &*threadedCheck : nullptr);
        }
        // Without threads to be had, one converts it all.
        const bool parallel = parallelLost.has_value();

        auto pump = [&](std::span<const unsigned char> piece) {
            sink->Write(converter.Convert(piece.size()));
            if (report) report->Flush();
            if (!malformedLines.empty()) Say(std::exchange(malformedLines, {}));
            total += piece.size();
            Prog().Update(total);
        };
        for (std::size_t from = 0; !parallel && from < prefix.size();) {
            const std::span<unsigned char> space = converter.Space();
            const std::size_t n = std::min(space.size(), prefix.size() - from);
            std::memcpy(space.data(), prefix.data() + from, n);
            from += n;
            pump(space.first(n));
        }
        prefix = {};
        if (!whole && !parallel) {
            for (;;) {
                const std::span<unsigned char> space = converter.Space();
                const std::size_t n = Read(source, space.data(), space.size(), name);
                if (n == 0) break;
                pump(space.first(n));
            }
        }
        if (!parallel) sink->Write(converter.Finish());
        Prog().Clear();
        if (check) {
            check->Finish();
            if (!malformedLines.empty()) Say(std::exchange(malformedLines, {}));
        }
        if (const ByteString why = ChangedWhileRead(source, st, input, standardInput, total);
            !why.empty()) {
            if (sink->CanTakeBack()) {
                Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + why + "; " +
                    Format(_("%s left as it was"), QuotedName(sink->Name())) + "\n");
                return kFileFailed;
            }
            sink->Commit();
            Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + why + "; " +
                _("the output holds what was read") + "\n");
            return kFileFailed;
        }
        const bool malformed = check && check->MalformedCount() > 0;
        if (malformed && sink->CanTakeBack()) {
            Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                MalformedText(*check, m_options.direction) + "; " +
                Format(_("%s left as it was"), QuotedName(sink->Name())) + "; " +
                _("--force converts it anyway") + "\n");
            return kSuspicious;  // the sink goes without replacing anything
        }

        const std::uint64_t lost = parallel ? *parallelLost : converter.Lost();
        const bool strictLoss = m_options.strict && lost > 0;
        if (strictLoss && m_options.inPlace) {
            Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + LossCounts(lost, nullptr) +
                "; " + _("left as it was (--strict)") + "\n");
            return kCharactersLost;  // the sink goes without replacing anything
        }
        const auto* replaced = dynamic_cast<const ReplacingFile*>(sink.get());
        const std::uint64_t links = replaced != nullptr ? replaced->OtherLinks() : 0;
        const ByteString sinkName = sink->Name();
        std::optional<FileIdentity> now = Commit(sink, opened, total);
        if (m_options.inPlace) {
            // The input is a new file now: a later name for it is still this one.
            if (!now) now = IdentityOfAnyFile(input);
            const std::lock_guard lock(m_shared);
            if (now) m_seen.push_back(*now);
        }
        if (links > 0) {
            Say(ByteString(kProgram) + ": " + QuotedName(sinkName) + ": " +
                Format(_("its %s other hard link keeps the old contents (--keep-links writes "
                         "into the file itself)",
                         "its %s other hard links keep the old contents (--keep-links writes "
                         "into the file itself)",
                         links),
                       std::to_string(links)) +
                "\n");
        }

        if (report) {
            const std::uint64_t wordDependent = report->WordDependent();
            Say(QuotedName(name) + ": " +
                LossCounts(lost, RulesOf(m_options.direction).formsDependOnWord ? &wordDependent
                                                                                : nullptr) +
                "\n");
        } else if (lost > 0 && !m_options.quiet) {
            Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + LossCounts(lost, nullptr) +
                "\n");
        }
        if (malformed) {
            // Written already where nothing can be taken back: said at the end.
            Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                MalformedText(*check, m_options.direction) + "; " +
                _("converted as it came (--force converts it without this)") + "\n");
            return kSuspicious;
        }
        return strictLoss ? kCharactersLost : kSuccess;
    }

    // The whole-input check, with a report line for each place under --report.
    SourceCheck MakeCheck(const ByteString& name, ByteString* lines) const {
        SourceCheck check(m_options.direction);
        if (lines != nullptr) {
            const ByteString set = RulesOf(m_options.direction).sourceSet;
            check.SetObserver([lines, name, set](const SourceCheck::Malformed& place) {
                char code[16];
                std::snprintf(code, sizeof code, place.pair ? "0x%04X" : "0x%02X", place.code);
                *lines += name + ":" + std::to_string(place.line) + ":" +
                          std::to_string(place.column) + ": " + code + " -> not " + set + "\n";
            });
        }
        return check;
    }

    // Links are followed only where that is safe. A file in use gives its
    // errno back, for the caller to see whether it was named before; any
    // other failure is raised.
    UniqueFd OpenNamed(const ByteString& path, int& err) const {
        const ResolvedPath resolved = Resolve(path);
        UniqueFd fd = OpenInput(resolved, Hold(), err);
        if (!fd && err != EWOULDBLOCK) RaiseOpenError(err, resolved.path, path);
        return fd;
    }

    // Held as the window holds its source: shared for reading, so other
    // readers may go on, alone when the file is to be replaced. A file that
    // another run holds is a sharing violation.
    InputHold Hold() const { return {m_options.inPlace, m_options.inPlace && m_options.keepLinks}; }

    static ResolvedPath Resolve(const ByteString& path) {
        ResolvedPath resolved = ResolveLinks(path);
        if (resolved.error != 0) RaiseErrno(resolved.error, path);
        return resolved;
    }

    // A socket cannot be opened at all: say so, not "a hardware I/O error".
    [[noreturn]] static void RaiseOpenError(int err, const ByteString& resolved,
                                            const ByteString& path) {
        if (err == ENXIO && IsSocket(resolved)) throw PlainFailure{path, _("Is a socket")};
        RaiseErrno(err, path);
    }

    // The table of every pair, built once for all the inputs.
    const PairTable& Pairs() {
        if (!m_pairs) m_pairs.emplace(RulesOf(m_options.direction).pairTable(m_table));
        return *m_pairs;
    }

    // The output may not be the input, under any name, of any kind: a FIFO
    // written while it is read never ends. Standard output that is a
    // terminal and also the input is the ordinary interactive case.
    void RefuseOutputThatIsInput(const FileStatus& st, const std::optional<ByteString>& target,
                                 const ByteString& name) const {
        if (m_options.inPlace) return;
        const FileIdentity in = st.identity;
        if (target) {
            if (IdentityOfAnyFile(*target) == in) throw OutputIsInput{*target};
        } else if ((st.Regular() || st.kind == FileStatus::Kind::Fifo) && m_outputIdentity == in) {
            throw OutputIsInput{name};
        }
    }

    // A regular file that another program changed while it was read: the
    // output would mix old and new, or, in place, undo the other's work.
    static ByteString ChangedWhileRead(int fd, const FileStatus& before, const ByteString& path,
                                       bool standardInput, std::uint64_t read) {
        if (!before.Regular()) return {};
        FileStatus now;
        if (StatusOf(fd, now) != 0) return {};
        // Standard input may have been read in part before the program began.
        if ((!standardInput && now.size != read) || now.modified != before.modified)
            return _("changed while it was read");
        if (!standardInput && IdentityOfAnyFile(path) != now.identity)
            return _("replaced by another file while it was read");
        return {};
    }

    // Inputs that are one file are converted once.
    bool SeenBefore(const FileStatus& st) {
        const std::lock_guard lock(m_shared);
        if (std::find(m_seen.begin(), m_seen.end(), st.identity) != m_seen.end()) return true;
        m_seen.push_back(st.identity);
        return false;
    }

    bool Seen(const std::optional<FileIdentity>& identity) {
        const std::lock_guard lock(m_shared);
        return identity && std::find(m_seen.begin(), m_seen.end(), *identity) != m_seen.end();
    }

    std::unique_ptr<OutputSink> OpenOutput(const std::optional<ByteString>& target) {
        t_file.doing = Doing::Write;
        if (!target)
            return std::make_unique<DescriptorSink>(m_calls, m_streams.out, kStandardOutput);
        const ResolvedPath resolved = Resolve(*target);
        if (FileStatus st; StatusOf(resolved.path, st) == 0) {
            if (st.Folder()) RaiseErrno(EISDIR, *target);
            // A device or pipe cannot be replaced; it is written as it is.
            if (!st.Regular()) {
                int err = 0;
                UniqueFd fd = OpenForWriting(resolved, err);
                if (!fd) RaiseOpenError(err, resolved.path, *target);
                return std::make_unique<DescriptorSink>(m_calls, std::move(fd), *target);
            }
        }
        // In place, the input's own exclusive hold covers the target.
        return std::make_unique<ReplacingFile>(m_calls, *target, !m_options.inPlace,
                                               m_options.keepLinks);
    }

    std::size_t Read(int fd, unsigned char* buffer, std::size_t count, const ByteString& name) {
        for (;;) {
            const ssize_t n = m_calls.read(fd, buffer, count);
            if (n >= 0) return static_cast<std::size_t>(n);
            // Raised where it is known to be a read: under threads the
            // output is written at the same time.
            if (errno != EINTR) throw PlainFailure{name, _("cannot read"), errno};
        }
    }

    std::vector<unsigned char> ReadPrefix(int fd, const ByteString& name) {
        std::vector<unsigned char> prefix(kCheckedPrefix);
        std::size_t have = 0;
        while (have < prefix.size()) {
            const std::size_t n = Read(fd, prefix.data() + have, prefix.size() - have, name);
            if (n == 0) break;
            have += n;
        }
        prefix.resize(have);
        return prefix;
    }

    const CliOptions& m_options;
    const CliStreams& m_streams;
    const SystemCalls& m_calls;
    ConversionTable m_table;
    const WordConverter* m_words;
    std::optional<CharacterDisplay> m_display;
    std::optional<PairTable> m_pairs;
    Progress m_progress;
    std::optional<FileIdentity> m_outputIdentity;
    unsigned m_jobs;                   // the processors to use
    std::vector<FileIdentity> m_seen;  // the named inputs so far
    bool m_outputBroken = false;
    std::optional<CommitBatch> m_batch;
    std::mutex m_shared;  // the batch, the files seen and the statuses, between workers
    std::uint64_t m_skipped = 0;
    bool m_failed = false, m_refused = false, m_lost = false;
};

// Gives 0, or the errno of the failure.
int WriteText(const SystemCalls& calls, int fd, const ByteString& text) {
    return WriteAll(fd, {reinterpret_cast<const unsigned char*>(text.data()), text.size()},
                    calls.write);
}

}  // namespace

int RunCli(std::span<const ByteString> args, const CliStreams& streams, const SystemCalls& calls) {
    const ParsedOptions parsed = ParseCliOptions(args);
    if (!parsed.options) {
        WriteText(calls, streams.err,
                  ByteString(kProgram) + ": " + parsed.error + "\n" +
                      Format(_("Try '%s --help' for more information."), ByteString(kProgram)) +
                      "\n");
        return kUsage;
    }
    const CliOptions& options = *parsed.options;
    if (options.action != CliOptions::Action::Convert) {
        ByteString text = options.action == CliOptions::Action::Help
                              ? HelpText()
                              : ByteString(kProgram) + " " + ZIQIAO_VERSION + "\n";
        if (options.action == CliOptions::Action::Version && options.verbose)
            text += ByteString("pair scan: ") + ScanPathName(ChosenScanPath()) +
                    "\nthreads: " + std::to_string(DefaultJobs()) + " converters by default\n";
        if (const int err = WriteText(calls, streams.out, text); err != 0) {
            WriteText(calls, streams.err,
                      ByteString(kProgram) + ": " + kStandardOutput + ": " + _("cannot write") +
                          ": " + SystemCause(err) + "\n");
            return kFileFailed;
        }
        return kSuccess;
    }

    // Each table that cannot be obtained is named, as the window's start-up
    // names it; only the direction's own stops the run.
    const ConversionTables tables = FindTables().tables;
    if (tables.gbToBig5 == nullptr)
        WriteText(calls, streams.err, ByteString(kProgram) + ": fail to load GB2BIG Resource\n");
    if (tables.big5ToGb == nullptr)
        WriteText(calls, streams.err, ByteString(kProgram) + ": fail to load Fanzhuan Resource\n");
    const ConversionTable table = tables.*RulesOf(options.direction).table;
    if (table == nullptr) return kFileFailed;

    try {
        std::optional<WordConverter> words;
        if (options.words) words.emplace(WordsOf(options.direction), table, options.direction);
        return Run(options, streams, calls, table, words ? &*words : nullptr).All();
    } catch (const std::bad_alloc&) {
        WriteText(calls, streams.err, ByteString(kProgram) + ": " + SystemCause(ENOMEM) + "\n");
        return kFileFailed;
    }
}

}  // namespace ziqiao::cli
