/*
 * Carries a command line from its arguments to an exit status. RunCli parses the options, answers
 * help and version at once, and otherwise gathers the code table, the word lists and the report
 * file; a failure there returns before any input is converted. ConvertAll then plans the files and
 * converts them one by one or on several workers. Both ways share the deliver step, which passes
 * each item's messages and status to Outcomes, and that gives the exit status at the end.
 */
#include "cli/CliMain.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string>

#include "cli/CliOptions.h"
#include "cli/FileConversion.h"
#include "cli/FileIdentity.h"
#include "cli/LinkResolution.h"
#include "cli/Messages.h"
#include "cli/Outcomes.h"
#include "cli/ParallelConverter.h"
#include "cli/QuotedName.h"
#include "cli/RunPlan.h"
#include "cli/Scheduler.h"
#include "cli/System.h"
#include "cli/UserWords.h"
#include "convert/Direction.h"
#include "convert/PairScan.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"
#include "resources/LinkedTables.h"
#include "text/WordTables.h"

namespace ziqiao::cli {
namespace {

// The plan, then its files in turn or together, then the outcome.
int ConvertAll(const CliOptions& options, const CliStreams& streams, const SystemCalls& calls,
               ConversionTable table, const WordConverter* words,
               std::span<const char32_t> userWords, int recordFd) {
    // With no report file, recordFd is standard error itself. The terminal flag given to Outcomes
    // is then off, as it is under quiet, so that the stream carries the records undisturbed.
    const bool recordsOnErr = options.json && recordFd == streams.err;
    Outcomes outcomes(calls, streams.err, streams.errIsTerminal && !options.quiet && !recordsOnErr);
    if (options.json) outcomes.SetRecords(recordFd, options.reportFile.value_or(""));
    RunPlan plan = PlanRun(options, outcomes);
    // A file's record tells its end: it is in place before the next begins.
    FileConverter converter(options, streams, calls, table, words, userWords, outcomes,
                            plan.batch && !options.json);
    // Zero means that no number was asked for.
    const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultJobs();
    // Passes on what converting, or the plan before it, left in the item. A suspicious file found
    // while walking a tree is counted as skipped besides having its status noted.
    auto deliver = [&](PlannedItem& item) {
        outcomes.Say(item.said);
        if (item.inTree && item.status == kSuspicious) outcomes.Skipped();
        outcomes.Note(item.status);
    };
    if (const std::size_t workers = WorkersFor(plan, options, jobs); workers > 1) {
        // Must come before the first worker starts, since all of them use this one converter.
        converter.PrepareForThreads();
        auto convert = [&](PlannedItem& item) {
            // An item without a file keeps the messages and status the plan gave it, and deliver
            // passes those on.
            if (!item.file) return;
            // Each file's messages wait until those of every file before it are written.
            Progress quiet(calls, streams.err, false);
            // While this object lives, the file's messages go into its item instead of to the
            // stream; deliver writes them later.
            const Outcomes::Collecting collecting(item.said);
            // One thread for each file here, because the workers already share out the jobs. When
            // files go in turn, the single file gets them all.
            FileJob job{item.target, &quiet, 1, Doing::Open, item.walked ? &*item.walked : nullptr,
                        {}};
            item.status = converter.Convert(item.path, job);
        };
        ConvertTogether(plan.items, workers, {convert, deliver});
    } else {
        auto convert = [&](PlannedItem& item) {
            if (!item.file) return;
            FileJob job{
                item.target, nullptr, jobs, Doing::Open, item.walked ? &*item.walked : nullptr, {}};
            item.status = converter.Convert(item.path, job);
        };
        ConvertInTurn(plan.items, {convert, deliver}, [&] { return outcomes.OutputBroken(); });
    }
    // Has to precede Finish: files still held for a common sync and rename can fail here, and the
    // exit status is taken afterwards.
    converter.Flush();
    return outcomes.Finish();
}

// The input or output named on the command line that is the file `path`, if any.
const ByteString* NamedFileOf(const CliOptions& options, const ByteString& path) {
    // Compares the files themselves and not their names, so a.txt and ./a.txt count as the same. A
    // path with no identity gives null, and "-" is passed over because it names a stream.
    const std::optional<FileIdentity> id = IdentityOfAnyFile(path);
    if (!id) return nullptr;
    for (const ByteString& input : options.inputs)
        if (input != "-" && IdentityOfAnyFile(input) == id) return &input;
    if (options.output && IdentityOfAnyFile(*options.output) == id) return &*options.output;
    return nullptr;
}

// The whole of a named file: 0, or the errno of the failure.
int ReadWhole(const SystemCalls& calls, const ByteString& path, ByteString& text) {
    const ResolvedPath resolved = ResolveLinks(path);
    if (resolved.error != 0) return resolved.error;
    int err = 0;
    const UniqueFd fd = OpenInput(resolved, InputHold{}, err);
    if (!fd) return err;
    char buffer[64 * 1024];
    for (;;) {
        // A read may give less than the buffer holds, so the loop goes on until one gives 0. An
        // interrupted read is tried again; another error is returned, with text holding what had
        // arrived by then.
        const ssize_t n = calls.read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0 && errno != EINTR) return errno;
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Gives 0, or the errno of the failure.
int WriteText(const SystemCalls& calls, int fd, const ByteString& text) {
    return WriteAll(fd, {reinterpret_cast<const unsigned char*>(text.data()), text.size()},
                    calls.write);
}

}  // namespace

// Gives kUsage for mistakes in the options, a dictionary's contents or the choice of report file,
// and kFileFailed where a table, a file, a write or memory fails. Past those, the status is that
// of ConvertAll.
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
            text += Format(_("pair scan: %s\nthreads: %s converters by default\n"),
                           {ScanPathName(ChosenScanPath()), std::to_string(DefaultJobs())});
        // Help that could not be written, for instance to a full disk, must not end as success.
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
    // RulesOf names the member to read, so a missing table of the other direction has been
    // reported above but does not matter here.
    const ConversionTable table = tables.*RulesOf(options.direction).table;
    if (table == nullptr) return kFileFailed;

    try {
        std::optional<WordConverter> words;
        // The forms a reader of the output set writes, unless asked for others.
        const Region region = options.region.value_or(DefaultRegion(
            RulesOf(options.direction).direction == ToTraditional ? "big5" : "gb2312"));
        const std::span<const std::uint16_t> builtIn =
            WordsOf(options.direction, region, options.phrases);
        // Declared outside the loop because each dictionary adds to the result of those before it.
        // userScalars must also outlive ConvertAll, which receives only a span over it.
        std::vector<std::uint16_t> merged;
        std::vector<char32_t> userScalars;
        // The source set is left empty when it is to be detected. Dictionaries are read against
        // these sets only when the conversion goes through Unicode.
        const UnicodeSets sets{options.fromAuto ? std::nullopt : std::optional(options.from),
                               options.to};
        for (const ByteString& dict : options.dicts) {
            ByteString text;
            if (const int err = ReadWhole(calls, dict, text); err != 0) {
                WriteText(calls, streams.err,
                          ByteString(kProgram) + ": " + QuotedName(dict) + ": " + _("cannot open") +
                              ": " + SystemCause(err) + "\n");
                return kFileFailed;
            }
            const UserWords user = ReadUserWords(QuotedName(dict), text, options.direction,
                                                 options.throughUnicode ? &sets : nullptr);
            if (!user.error.empty()) {
                WriteText(calls, streams.err, ByteString(kProgram) + ": " + user.error + "\n");
                return kUsage;
            }
            for (const ByteString& note : user.notes)
                if (!options.quiet)
                    WriteText(calls, streams.err, ByteString(kProgram) + ": " + note + "\n");
            // An empty merged means that nothing has been added yet, so the first dictionary is
            // merged with the built-in words and the second with that result. The right side is
            // complete before the assignment replaces the vector it reads.
            merged = MergeWords(merged.empty() ? builtIn : merged, user.words);
            userScalars = MergeWords(userScalars, user.scalars);
        }
        // Without word conversion this stays empty, and ConvertAll gets a null pointer.
        if (options.words)
            words.emplace(merged.empty() ? builtIn : merged, table, options.direction);
        // Declared out here so that the descriptor stays open until ConvertAll returns; only its
        // number is passed on.
        UniqueFd reportFile;
        if (options.reportFile) {
            // Made anew, it would empty an input before it is read.
            if (const ByteString* input = NamedFileOf(options, *options.reportFile)) {
                WriteText(calls, streams.err,
                          ByteString(kProgram) + ": " + QuotedName(*options.reportFile) + ": " +
                              Format(_("the report file is %s; give it another name"),
                                     QuotedName(*input)) +
                              "\n");
                return kUsage;
            }
            int err = 0;
            reportFile = CreateForWriting(*options.reportFile, err);
            if (!reportFile) {
                WriteText(calls, streams.err,
                          ByteString(kProgram) + ": " + QuotedName(*options.reportFile) + ": " +
                              _("cannot open") + ": " + SystemCause(err) + "\n");
                return kFileFailed;
            }
        }
        return ConvertAll(options, streams, calls, table, words ? &*words : nullptr, userScalars,
                          reportFile ? reportFile.get() : streams.err);
    } catch (const std::bad_alloc&) {
        // Memory running out while the words are merged or the files converted ends with a message
        // and a status instead of an escaping exception.
        WriteText(calls, streams.err, ByteString(kProgram) + ": " + SystemCause(ENOMEM) + "\n");
        return kFileFailed;
    }
}

}  // namespace ziqiao::cli
