#include "cli/FileConversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "cli/LinkResolution.h"
#include "cli/LossReport.h"
#include "cli/Messages.h"
#include "cli/ParallelConverter.h"
#include "cli/ParallelPivot.h"
#include "cli/QuotedName.h"
#include "cli/ReplacingFile.h"
#include "cli/RunPlan.h"
#include "convert/Direction.h"
#include "convert/sets/Detect.h"
#include "platform/Exceptions.h"
#include "text/ScriptStages.h"
#include "text/StreamConverter.h"

namespace ziqiao::cli {
namespace {

[[noreturn]] void RaiseErrno(int err, const ByteString& path) {
    throw CFileException(CFileException::ErrnoToCause(err, path), err, path);
}

// An output that is one of the inputs, under whatever name.
struct OutputIsInput {
    ByteString path;
};

// A file below a folder that is no longer the one the walk saw.
struct SwappedEntry {
    ByteString path;
};

// A failure the command line words itself: "NAME: TEXT[: CAUSE]".
struct PlainFailure {
    ByteString path;
    ByteString text;
    int err = 0;  // the system's cause, if any
};

ResolvedPath Resolve(const ByteString& path) {
    ResolvedPath resolved = ResolveLinks(path);
    if (resolved.error != 0) RaiseErrno(resolved.error, path);
    return resolved;
}

// A socket cannot be opened at all: say so, not "a hardware I/O error".
[[noreturn]] void RaiseOpenError(int err, const ByteString& resolved, const ByteString& path) {
    if (err == ENXIO && IsSocket(resolved)) throw PlainFailure{path, _("Is a socket")};
    RaiseErrno(err, path);
}

// A regular file that another program changed while it was read: the
// output would mix old and new, or, in place, undo the other's work.
ByteString ChangedWhileRead(int fd, const FileStatus& before, const ByteString& path,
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

// As cp -u: a target as new as its input, or newer, is left alone; one
// that is not a regular file is written whatever its time.
bool UpToDate(const FileStatus& input, const ByteString& target) {
    FileStatus st;
    return StatusOf(target, st) == 0 && st.Regular() && st.modified >= input.modified;
}

// "reads as gb2312 and as big5 alike (--from auto tried ...); --from SET ..."
ByteString AutoRefusal(const Detected& detected) {
    ByteString considered;
    for (const SetId set : detected.considered) {
        if (!considered.empty()) considered += ' ';
        considered += SetName(set);
    }
    if (detected.fitting.size() > 1)
        return Format(_("reads as %s and as %s alike (--from auto tried %s); --from SET converts "
                        "it as SET"),
                      {SetName(detected.fitting[0]), SetName(detected.fitting[1]), considered});
    return Format(
        _("no set reads it cleanly (--from auto tried %s); --from SET converts it as SET"),
        considered);
}

// "not clean big5: 2 places outside it, the first at line 3, column 7
// (0xF9D8); 0xF9D8 is code page 950's 裏 U+88CF: --from cp950 converts it"
ByteString BadCodeText(const PivotConverter& pivot, SetId from) {
    const std::uint64_t n = pivot.Bad();
    const SourcePlace place = pivot.FirstBadPlace();
    char code[16];
    std::snprintf(code, sizeof code, "0x%0*X", 2 * static_cast<int>(pivot.FirstBadLength()),
                  pivot.FirstBadCode());
    ByteString text =
        Format(_("not clean %s: %s place outside it", "not clean %s: %s places outside it", n),
               {SetName(from), std::to_string(n)}) +
        Format(n == 1 ? _(", at line %s, column %s (%s)")
                      : _(", the first at line %s, column %s (%s)"),
               {std::to_string(place.line), std::to_string(place.column), code});
    if (pivot.FirstBadLength() == 2) text += WiderSetNote(pivot.FirstBadCode(), from);
    return text;
}

// "; --to gbk keeps 12" first, ", --to gb18030 keeps 327" after it.
ByteString Keeps(SetId set, std::uint64_t kept, bool first) {
    return Format(first ? _("; --to %s keeps %s") : _(", --to %s keeps %s"),
                  {SetName(set), std::to_string(kept)});
}

// "; --to gbk keeps 12", or "; --to big5-hkscs keeps 272, --to gb18030 keeps
// 327": the narrowest wider set that keeps all that was lost, and before it
// the one of the same family that keeps the most.
ByteString WiderSetText(const PivotConverter& pivot, SetId to) {
    if (pivot.Lost() == 0 || IsUnicode(to)) return {};
    static constexpr SetId kBig5Wider[] = {SetId::Cp950, SetId::Big5Hkscs, SetId::Gb18030};
    static constexpr SetId kGbWider[] = {SetId::Gbk, SetId::Gb18030};
    std::span<const SetId> wider = IsTraditionalSet(to) ? std::span<const SetId>(kBig5Wider)
                                                        : std::span<const SetId>(kGbWider);
    if (to == SetId::Gbk || to == SetId::Cp950) wider = wider.subspan(1);
    if (to == SetId::Big5Hkscs || to == SetId::Gb18030) wider = wider.subspan(2);
    ByteString text;
    std::optional<SetId> best;
    std::uint64_t most = 0;
    for (const SetId set : wider) {
        const std::uint64_t kept = pivot.KeptBy(set);
        if (kept < pivot.Lost()) {
            if (kept > most) {
                most = kept;
                best = set;
            }
            continue;
        }
        if (best) text = Keeps(*best, most, true);
        return text + Keeps(set, kept, text.empty());
    }
    if (best) text = Keeps(*best, most, true);
    return text;
}

}  // namespace

FileConverter::FileConverter(const CliOptions& options, const CliStreams& streams,
                             const SystemCalls& calls, ConversionTable table,
                             const WordConverter* words, std::span<const char32_t> userWords,
                             Outcomes& outcomes, bool batch)
    : m_options(options),
      m_streams(streams),
      m_calls(calls),
      m_table(table),
      m_words(words),
      m_userWords(userWords),
      m_outcomes(outcomes),
      m_outputIdentity(IdentityOfAnyFile(streams.out)) {
    if (!batch) return;
    // Each worker holds an input, a temporary file and a target of its own.
    const std::size_t limit = DescriptorLimit();
    const std::size_t workers = std::size_t{options.jobs != 0 ? options.jobs : DefaultJobs()} *
                                CommitBatch::kDescriptorsEach;
    m_batch.emplace(calls, !options.noSync, limit > workers ? limit - workers : 0);
}

int FileConverter::Convert(const ByteString& input, FileJob& job) {
    job.facts = {};
    int status = kSuccess;
    {
        const Outcomes::Watching watching(job.facts.error);
        status = ConvertOrSay(input, job);
    }
    if (m_outcomes.Records())
        m_outcomes.Say(FileRecord(input == "-" ? m_options.label : input, status, job.facts));
    return status;
}

int FileConverter::ConvertOrSay(const ByteString& input, FileJob& job) {
    const bool standardInput = input == "-";
    const ByteString& name = standardInput ? m_options.label : input;
    for (bool first = true;; first = false) {
        try {
            return ConvertOrThrow(input, name, standardInput, job);
        } catch (const OutputIsInput& e) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(e.path) + ": " +
                           _("the output is this input; --in-place converts it in place") + "\n");
        } catch (const PlainFailure& e) {
            job.facts.err = e.err;
            m_outcomes.Say(Outcomes::FileLine(e.path, e.text, e.err));
        } catch (const SwappedEntry& e) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(e.path) + ": " +
                           SwappedEntryText() + "\n");
            m_outcomes.Skipped();
        } catch (const CFileException& e) {
            // The files a batch holds take room twice until they are in
            // place: once they are, this one is tried again, alone.
            if (first && RoomAfterFlush(e, input, standardInput)) continue;
            job.facts.err = e.m_lOsError;
            m_outcomes.SayFileError(e, job.doing);
        } catch (const std::bad_alloc&) {
            job.facts.err = ENOMEM;
            m_outcomes.Say(ByteString(kProgram) + ": " + SystemCause(ENOMEM) + "\n");
        }
        return kFileFailed;
    }
}

bool FileConverter::RoomAfterFlush(const CFileException& e, const ByteString& input,
                                   bool standardInput) {
    if (e.m_cause != CFileException::diskFull || !m_batch || standardInput || m_options.report)
        return false;
    std::unique_lock lock(m_shared);
    // A flush that ends meanwhile made room as well.
    const bool flushing = m_flushing;
    m_flushed.wait(lock, [this] { return !m_flushing; });
    if (m_batch->Empty() && !flushing) return false;
    FlushOutside(lock);
    // Not yet converted: the second attempt is no second name for it.
    if (const std::optional<FileIdentity> identity = IdentityOfAnyFile(input)) {
        const auto seen = std::find(m_seen.rbegin(), m_seen.rend(), *identity);
        if (seen != m_seen.rend()) m_seen.erase(std::next(seen).base());
    }
    return true;
}

void FileConverter::PrepareForThreads() {
    Pairs();
    if (m_options.report) m_display.emplace();
}

void FileConverter::Flush() {
    if (!m_batch) return;
    std::unique_lock lock(m_shared);
    FlushOutside(lock);
}

void FileConverter::FlushOutside(std::unique_lock<std::mutex>& lock) {
    // One flush at a time: the batches are put in place in the order they
    // filled, and no more than two hold files at once.
    m_flushed.wait(lock, [this] { return !m_flushing; });
    if (m_batch->Empty()) return;
    CommitBatch taken = m_batch->Take();
    m_flushing = true;
    lock.unlock();
    // Whatever the flush throws, the next one may start.
    struct Done {
        FileConverter& self;
        std::unique_lock<std::mutex>& lock;
        ~Done() {
            lock.lock();
            self.m_flushing = false;
            self.m_flushed.notify_all();
        }
    } done{*this, lock};
    taken.Flush([this](const CFileException& e, CommitBatch::Step step) {
        m_outcomes.SayFileError(e, step == CommitBatch::Step::Write ? Doing::Write : Doing::Place);
        m_outcomes.Note(kFileFailed);
    });
}

// Written in place of `sink->Commit()`: a replaced file joins the batch
// where there is one. Gives the identity the target takes, once known.
std::optional<FileIdentity> FileConverter::Commit(std::unique_ptr<OutputSink>& sink,
                                                  UniqueFd& source, std::uint64_t bytes) {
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
    std::unique_lock lock(m_shared);
    // A full batch is flushed before it takes more, by this thread unless
    // another one is at it.
    while (m_batch->Full() && !m_batch->Empty()) {
        if (m_flushing)
            m_flushed.wait(lock);
        else
            FlushOutside(lock);
    }
    m_batch->Add(std::move(file), std::move(source), bytes);
    if (m_batch->Full()) FlushOutside(lock);
    return identity;
}

int FileConverter::ConvertOrThrow(const ByteString& input, const ByteString& name,
                                  bool standardInput, FileJob& job) {
    job.doing = Doing::Open;
    Progress& progress = job.progress != nullptr ? *job.progress : m_outcomes.MainProgress();
    // Standard input is the caller's, and stays open.
    UniqueFd opened;
    if (!standardInput) {
        int err = 0;
        opened = OpenNamed(input, job, err);
        // Where the system holds a file by its open, a file this run
        // holds alone already was named before.
        if (!opened && err == EWOULDBLOCK && Seen(IdentityOfAnyFile(input))) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                           _("the same file as an input before it; converted once") + "\n");
            return kSuccess;
        }
        // Held by the shell that opened it as standard output (cmd's >>).
        if (!opened && err == EWOULDBLOCK && !m_options.inPlace &&
            !TargetOf(m_options, input, job.target)) {
            const std::optional<FileIdentity> id = IdentityOfAnyFile(input);
            if (id && SameFile(m_outputIdentity, *id)) throw OutputIsInput{name};
        }
        if (!opened) RaiseErrno(err, input);
    }
    const int source = standardInput ? m_streams.in : opened.get();
    FileStatus st;
    if (const int err = StatusOf(source, st); err != 0) RaiseErrno(err, name);
    if (job.walked && st.identity != job.walked->identity) throw SwappedEntry{name};
    if (st.Folder()) throw PlainFailure{name, SystemCause(EISDIR)};
    const bool pipe = st.kind == FileStatus::Kind::Fifo;
    if (pipe) GrowPipe(source);
    if (m_options.inPlace && !st.Regular())
        throw PlainFailure{name, _("not a regular file; --in-place replaces regular files only")};

    const std::optional<ByteString> target = TargetOf(m_options, input, job.target);
    RefuseOutputThatIsInput(st, target, name);
    if (m_options.update && !standardInput && target && UpToDate(st, *target)) {
        job.facts.skipped = true;
        if (m_options.verbose)
            m_outcomes.Say(
                ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                Format(_("not converted: %s is not older (--update)"), QuotedName(*target)) + "\n");
        return kSuccess;
    }
    if (!standardInput) {
        // Below a folder copied elsewhere, each name gets its own copy.
        const bool copiedTree = job.target && !m_options.inPlace;
        if (!copiedTree && SeenBefore(st)) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                           _("the same file as an input before it; converted once") + "\n");
            return kSuccess;
        }
        if (const int err = HoldInput(source, st, Hold()); err != 0) RaiseErrno(err, input);
    }

    std::vector<unsigned char>& prefix = ReadPrefix(source, name);
    const bool whole = prefix.size() < kCheckedPrefix;
    if (m_options.throughUnicode)
        return ThroughUnicode(input, name, standardInput, source, opened, st, target, prefix, whole,
                              job);
    if (!m_options.force) {
        const Suspicion suspicion = CheckInput(prefix, whole, m_options.direction);
        if (suspicion != Suspicion::None) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                           SuspicionText(suspicion, m_options.direction) + _("; ") +
                           _("--force converts it anyway") + "\n");
            return kSuspicious;
        }
    }

    std::unique_ptr<OutputSink> sink = OpenOutput(target, job);
    const LineForm form = m_options.raw ? LineForm::Raw : LineForm::Window;
    // A short input is over before the table of every pair would be built.
    StreamConverter converter = whole ? StreamConverter(m_table, m_options.direction, form)
                                      : StreamConverter(Pairs(), form);
    if (m_words != nullptr) converter.SetWords(m_words);
    std::optional<LossReport> report;
    if (m_options.report) {
        if (!m_display) m_display.emplace();
        report.emplace(QuotedName(name), m_options.direction, m_options.reportAll, *m_display,
                       [this](std::string_view lines) { m_outcomes.Say(ByteString(lines)); });
        if (m_options.json) report->AsRecords(name);
        converter.SetObserver(&*report);
    }
    progress.Begin(QuotedName(name), st.Regular() ? static_cast<std::int64_t>(st.size) : -1);

    std::optional<SourceCheck> check;
    ByteString malformedLines;
    if (!m_options.force)
        check.emplace(MakeCheck(m_options.json ? name : QuotedName(name),
                                report ? &malformedLines : nullptr));
    if (check) converter.SetCheck(&*check);

    // Words cost ten times the pairs' work a byte: their threads pay on a
    // busy machine too, so they take every job as if asked for.
    const unsigned jobs = Converters(st, job, m_words != nullptr);
    std::optional<std::uint64_t> parallelLost;
    std::uint64_t total = 0;
    if (jobs > 1 && !whole && !report) {
        // Checked on the converter threads, so that the reader only reads.
        std::optional<ThreadedCheck> threadedCheck;
        if (check) threadedCheck.emplace(*check, m_options.direction);
        ParallelConverter threaded(Pairs(), form, jobs);
        threaded.SetWords(m_words);
        parallelLost = threaded.Run(
            PrefixThenSource(prefix, source, name, total),
            [&](std::span<const unsigned char> bytes) { sink->Send(bytes); },
            [&](std::uint64_t read) { progress.Update(read); },
            threadedCheck ? &*threadedCheck : nullptr);
    }
    // Without threads to be had, one converts it all.
    const bool parallel = parallelLost.has_value();

    auto pump = [&](std::span<const unsigned char> piece) {
        sink->Send(converter.Convert(piece.size()));
        if (report) report->Flush();
        if (!malformedLines.empty()) m_outcomes.Say(std::exchange(malformedLines, {}));
        total += piece.size();
        progress.Update(total);
    };
    for (std::size_t from = 0; !parallel && from < prefix.size();) {
        const std::span<unsigned char> space = converter.Space();
        const std::size_t n = std::min(space.size(), prefix.size() - from);
        std::memcpy(space.data(), prefix.data() + from, n);
        from += n;
        pump(space.first(n));
    }
    prefix.clear();
    if (!whole && !parallel) {
        for (;;) {
            const std::span<unsigned char> space = converter.Space();
            const std::size_t n = Read(source, space.data(), space.size(), name);
            if (n == 0) break;
            pump(space.first(n));
        }
    }
    if (!parallel) sink->Send(converter.Finish());
    // A word held back to the end is seen only now.
    if (report) report->Flush();
    progress.Clear();
    if (check) {
        check->Finish();
        if (!malformedLines.empty()) m_outcomes.Say(std::exchange(malformedLines, {}));
    }
    Outcome outcome;
    outcome.total = total;
    outcome.lost = parallel ? *parallelLost : converter.Lost();
    outcome.refused = check ? check->MalformedCount() : 0;
    outcome.malformed = outcome.refused > 0;
    if (outcome.malformed) outcome.malformedText = MalformedText(*check, m_options.direction);
    outcome.counts = LossCounts(outcome.lost, nullptr);
    // GBK holds a form of every BIG5 character, as a test checks; a source
    // converted by force may hold other codes, and words take BIG5 and
    // GB2312 only.
    if (outcome.lost > 0 && m_options.direction == ToSimplified && check && !outcome.malformed &&
        m_words == nullptr)
        outcome.counts += Keeps(SetId::Gbk, outcome.lost, true);
    if (report) {
        const std::uint64_t wordDependent = report->WordDependent();
        outcome.reportCounts =
            LossCounts(outcome.lost,
                       RulesOf(m_options.direction).formsDependOnWord ? &wordDependent : nullptr);
    }
    return Conclude(outcome, sink, opened, st, input, name, standardInput, source, job.facts);
}

// A large file or pipe goes through the threads; the rest, which they would
// gain nothing on, through one. A pipe that filled the prefix is taken to
// be large. `heavy`: the work a byte is such that threads pay on a busy
// machine too.
unsigned FileConverter::Converters(const FileStatus& st, const FileJob& job, bool heavy) const {
    const bool pipe = st.kind == FileStatus::Kind::Fifo;
    const std::uint64_t size = st.Regular() ? st.size : std::numeric_limits<std::uint64_t>::max();
    return job.threads > 1 && (st.Regular() || pipe)
               ? ConvertersFor(size, job.threads, m_options.jobs != 0 || heavy)
               : 1;
}

// Keeps or takes back the output, and says what became of the input.
int FileConverter::Conclude(const Outcome& outcome, std::unique_ptr<OutputSink>& sink,
                            UniqueFd& opened, const FileStatus& st, const ByteString& input,
                            const ByteString& name, bool standardInput, int source,
                            FileFacts& facts) {
    const std::uint64_t total = outcome.total;
    facts.bytesIn = total;
    facts.bytesOut = sink->Sent();
    facts.lost = outcome.lost;
    facts.refused = outcome.refused;
    if (const ByteString why = ChangedWhileRead(source, st, input, standardInput, total);
        !why.empty()) {
        facts.transient = true;
        if (sink->CanTakeBack()) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + why + _("; ") +
                           Format(_("%s left as it was"), QuotedName(sink->Name())) + "\n");
            return kFileFailed;
        }
        sink->Commit();
        m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + why + _("; ") +
                       _("the output holds what was read") + "\n");
        return kFileFailed;
    }
    const bool malformed = outcome.malformed;
    if (malformed && sink->CanTakeBack()) {
        m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                       outcome.malformedText + _("; ") +
                       Format(_("%s left as it was"), QuotedName(sink->Name())) + _("; ") +
                       _("--force converts it anyway") + "\n");
        return kSuspicious;  // the sink goes without replacing anything
    }

    const std::uint64_t lost = outcome.lost;
    const bool strictLoss = m_options.strict && lost > 0;
    if (strictLoss && m_options.inPlace) {
        m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + outcome.counts +
                       _("; ") + _("left as it was (--strict)") + "\n");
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
        m_outcomes.Say(
            ByteString(kProgram) + ": " + QuotedName(sinkName) + ": " +
            Format(_("its %s other hard link keeps the old contents (--keep-links writes "
                     "into the file itself)",
                     "its %s other hard links keep the old contents (--keep-links writes "
                     "into the file itself)",
                     links),
                   std::to_string(links)) +
            "\n");
    }

    // The file's record holds its counts.
    if (m_options.json) {
    } else if (m_options.report) {
        m_outcomes.Say(QuotedName(name) + ": " + outcome.reportCounts + "\n");
    } else if (lost > 0 && !m_options.quiet) {
        m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " + outcome.counts +
                       "\n");
    }
    if (malformed) {
        // Written already where nothing can be taken back: said at the end.
        m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                       outcome.malformedText + _("; ") +
                       _("converted as it came (--force converts it without this)") + "\n");
        return kSuspicious;
    }
    if (strictLoss) facts.error = QuotedName(name) + ": " + outcome.counts;
    return strictLoss ? kCharactersLost : kSuccess;
}

// Any other pair of sets: decoded, converted in script if asked, encoded.
// The decoder is the input check: a file with bytes that are no code of
// the source set is refused as the window's two sets are.
int FileConverter::ThroughUnicode(const ByteString& input, const ByteString& name,
                                  bool standardInput, int source, UniqueFd& opened,
                                  const FileStatus& st, const std::optional<ByteString>& target,
                                  std::vector<unsigned char>& prefix, bool whole, FileJob& job) {
    Progress& progress = job.progress != nullptr ? *job.progress : m_outcomes.MainProgress();
    SetId from = m_options.from, to = m_options.to;
    if (m_options.fromAuto) {
        const Detected detected = DetectSet(prefix, whole);
        if (!detected.set) {
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                           AutoRefusal(detected) + "\n");
            return kSuspicious;
        }
        from = *detected.set;
        // A Unicode input gives its own encoding back.
        if (!m_options.toGiven && IsUnicode(from)) to = from;
        if (!m_options.quiet)
            m_outcomes.Say(ByteString(kProgram) + ": " + QuotedName(name) + ": " +
                           Format(_("read as %s (--from auto)"), SetName(from)) + "\n");
    }
    std::unique_ptr<OutputSink> sink = OpenOutput(target, job);
    ScriptStage* const stage = Stage(from, to);
    // The thread's converter of its last file, whose buffers this one takes.
    thread_local std::unique_ptr<PivotConverter> kept;
    if (kept && kept->Converts(from, to, stage))
        kept->Restart();
    else
        kept = std::make_unique<PivotConverter>(from, to, stage);
    PivotConverter& pivot = *kept;
    std::optional<UnicodeLossReport> report;
    if (m_options.report) {
        if (!m_display) m_display.emplace();
        report.emplace(QuotedName(name), SetName(from), *m_display,
                       [this](std::string_view lines) { m_outcomes.Say(ByteString(lines)); });
        if (m_options.json) report->AsRecords(name);
        pivot.SetObserver(&*report);
    }
    progress.Begin(QuotedName(name), st.Regular() ? static_cast<std::int64_t>(st.size) : -1);
    std::uint64_t total = 0;
    // Without a report, whose lines come in order, a large source goes
    // through the threads: by words every job is worth it.
    const unsigned jobs = !whole && !report && ParallelPivot::Cuts(from, to)
                              ? Converters(st, job, stage != nullptr && m_options.words)
                              : 1;
    bool threaded = false;
    if (jobs > 1) {
        ParallelPivot parallel(from, to, stage, jobs);
        threaded = parallel.Run(
            PrefixThenSource(prefix, source, name, total),
            [&](std::span<const unsigned char> bytes) { sink->Send(bytes); },
            [&](std::uint64_t read) { progress.Update(read); }, pivot);
    }
    auto pump = [&](std::span<const unsigned char> piece) {
        sink->Send(pivot.Convert(piece));
        if (report) report->Flush();
        total += piece.size();
        progress.Update(total);
    };
    if (!threaded) {
        // In pieces, so that the converter's buffers stay as small as for the rest.
        for (std::size_t at = 0; at < prefix.size(); at += StreamConverter::kDefaultPiece)
            pump(std::span<const unsigned char>(prefix).subspan(
                at, std::min(StreamConverter::kDefaultPiece, prefix.size() - at)));
        prefix.clear();
        const Room buffer = TakeRoom(StreamConverter::kDefaultPiece);
        for (;;) {
            const std::size_t n = Read(source, buffer.get(), StreamConverter::kDefaultPiece, name);
            if (n == 0) break;
            pump({buffer.get(), n});
        }
        sink->Send(pivot.Finish());
    }
    prefix.clear();
    if (report) report->Flush();
    progress.Clear();

    Outcome outcome;
    outcome.total = total;
    outcome.lost = pivot.Lost();
    outcome.refused = pivot.Bad();
    outcome.malformed = !m_options.force && pivot.Bad() > 0;
    if (outcome.malformed) outcome.malformedText = BadCodeText(pivot, from);
    outcome.counts = LossCounts(outcome.lost, nullptr) + WiderSetText(pivot, to);
    outcome.reportCounts = outcome.counts;
    return Conclude(outcome, sink, opened, st, input, name, standardInput, source, job.facts);
}

// The script stage of -s and -t, the same for every file of the run: by
// words unless --chars.
ScriptStage* FileConverter::Stage(SetId from, SetId to) {
    if (!m_options.script) return nullptr;
    const bool legacy = !IsUnicode(from) && !IsUnicode(to);
    const std::lock_guard lock(m_shared);
    std::unique_ptr<ScriptStage>& stage = m_stages[{to, legacy}];
    if (!stage) {
        std::span<const char32_t> words;
        // The forms a reader of the output set writes, unless asked for others.
        const Region region = m_options.region.value_or(DefaultRegion(SetName(to)));
        if (m_options.words) words = ScalarWordsOf(m_options.direction, region, m_options.phrases);
        if (m_options.words && !m_userWords.empty()) {
            std::vector<char32_t>& merged = m_lists[to];
            if (merged.empty()) merged = MergeWords(words, m_userWords);
            words = merged;
        }
        stage = MakeScriptStage(m_options.direction, m_options.words, from, to, m_table, words);
    }
    return stage.get();
}

// The whole-input check, with a report line for each place under --report.
SourceCheck FileConverter::MakeCheck(const ByteString& name, ByteString* lines) const {
    SourceCheck check(m_options.direction);
    if (lines != nullptr) {
        const ByteString set = RulesOf(m_options.direction).sourceSet;
        check.SetObserver(
            [json = m_options.json, lines, name, set](const SourceCheck::Malformed& place) {
                char code[16];
                std::snprintf(code, sizeof code, place.pair ? "0x%04X" : "0x%02X", place.code);
                if (json) {
                    *lines +=
                        PlaceRecord(name, place.line, place.column, code, std::nullopt, "refused");
                    return;
                }
                *lines += name + ":" + std::to_string(place.line) + ":" +
                          std::to_string(place.column) + ": " + code + " -> not " + set + "\n";
            });
    }
    return check;
}

// Links are followed only where that is safe. A file in use gives its
// errno back, for the caller to see whether it was named before; any
// other failure is raised.
UniqueFd FileConverter::OpenNamed(const ByteString& path, const FileJob& job, int& err) const {
    // Below a folder, through no link that the walk did not follow.
    if (const WalkedFile* walked = job.walked; walked && !walked->throughLink) {
        UniqueFd fd = OpenBelow(walked->root, walked->relative, Hold(), err);
        if (!fd && (err == ELOOP || err == ENOTDIR)) throw SwappedEntry{path};
        if (!fd && err != EWOULDBLOCK) RaiseOpenError(err, path, path);
        return fd;
    }
    const ResolvedPath resolved = Resolve(path);
    UniqueFd fd = OpenInput(resolved, Hold(), err);
    if (!fd && err != EWOULDBLOCK) RaiseOpenError(err, resolved.path, path);
    return fd;
}

// Held as the window holds its source: shared for reading, so other
// readers may go on, alone when the file is to be replaced. A file that
// another run holds is a sharing violation.
InputHold FileConverter::Hold() const {
    return {m_options.inPlace, m_options.inPlace && m_options.keepLinks};
}

// The table of every pair, built once for all the inputs.
const PairTable& FileConverter::Pairs() {
    if (!m_pairs) m_pairs.emplace(RulesOf(m_options.direction).pairTable(m_table));
    return *m_pairs;
}

// The output may not be the input, under any name, of any kind: a FIFO
// written while it is read never ends. Standard output that is a
// terminal and also the input is the ordinary interactive case.
void FileConverter::RefuseOutputThatIsInput(const FileStatus& st,
                                            const std::optional<ByteString>& target,
                                            const ByteString& name) const {
    if (m_options.inPlace) return;
    const FileIdentity in = st.identity;
    if (target) {
        if (SameFile(IdentityOfAnyFile(*target), in)) throw OutputIsInput{*target};
    } else if ((st.Regular() || st.kind == FileStatus::Kind::Fifo) &&
               SameFile(m_outputIdentity, in)) {
        throw OutputIsInput{name};
    }
}

// Inputs that are one file are converted once.
bool FileConverter::SeenBefore(const FileStatus& st) {
    const std::lock_guard lock(m_shared);
    if (std::find(m_seen.begin(), m_seen.end(), st.identity) != m_seen.end()) return true;
    m_seen.push_back(st.identity);
    return false;
}

bool FileConverter::Seen(const std::optional<FileIdentity>& identity) {
    const std::lock_guard lock(m_shared);
    return identity && std::find(m_seen.begin(), m_seen.end(), *identity) != m_seen.end();
}

std::unique_ptr<OutputSink> FileConverter::OpenOutput(const std::optional<ByteString>& target,
                                                      FileJob& job) {
    job.doing = Doing::Write;
    if (!target) return std::make_unique<DescriptorSink>(m_calls, m_streams.out, kStandardOutput);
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
                                           m_options.keepLinks, m_options.force);
}

// The threads' reader: the prefix read already, then the rest of the
// source, every byte counted into `total`.
std::function<std::size_t(unsigned char*, std::size_t)> FileConverter::PrefixThenSource(
    const std::vector<unsigned char>& prefix, int source, const ByteString& name,
    std::uint64_t& total) {
    return [this, &prefix, source, &name, &total, at = std::size_t{0}](unsigned char* buffer,
                                                                       std::size_t count) mutable {
        std::size_t n = 0;
        if (at < prefix.size()) {
            n = std::min(count, prefix.size() - at);
            std::memcpy(buffer, prefix.data() + at, n);
            at += n;
        } else {
            n = Read(source, buffer, count, name);
        }
        total += n;
        return n;
    };
}

std::size_t FileConverter::Read(int fd, unsigned char* buffer, std::size_t count,
                                const ByteString& name) {
    for (;;) {
        const ssize_t n = m_calls.read(fd, buffer, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        // Raised where it is known to be a read: under threads the
        // output is written at the same time.
        if (errno != EINTR) throw PlainFailure{name, _("cannot read"), errno};
    }
}

std::vector<unsigned char>& FileConverter::ReadPrefix(int fd, const ByteString& name) {
    // Grown as it fills, so that a short input costs no more room than it
    // needs; the thread's own, and kept for its next file (see TakeRoom).
    thread_local std::vector<unsigned char> prefix;
    prefix.resize(std::min<std::size_t>(16 * 1024, kCheckedPrefix));
    std::size_t have = 0;
    for (;;) {
        if (have == prefix.size()) {
            if (have == kCheckedPrefix) break;
            prefix.resize(std::min(2 * have, kCheckedPrefix));
        }
        const std::size_t n = Read(fd, prefix.data() + have, prefix.size() - have, name);
        if (n == 0) break;
        have += n;
    }
    prefix.resize(have);
    return prefix;
}
}  // namespace ziqiao::cli
