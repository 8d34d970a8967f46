/*
 * Turns the command line into a ParsedOptions that carries either options or one error message,
 * and supplies the help text. ParseCliOptions makes a Parser and runs it once: getopt_long walks a
 * copy of the arguments, Option records each result, the operands go through ExpandWildcards, and
 * Check then tests the combination and settles what depends on several options. Choices that must
 * be told apart from "not given" wait in optionals until Check reads them. The first error is kept
 * while the walk goes on, so a later --help or --version still wins. getopt_long works through
 * process-wide variables, so two parses must not overlap.
 */
#include "cli/CliOptions.h"

#include <getopt.h>

#include <set>
#include <string>
#include <string_view>

#include "cli/Messages.h"
#include "cli/Wildcards.h"
#include "platform/FileAttributes.h"
#include "text/ScriptStages.h"

namespace ziqiao::cli {
namespace {

// The bound for --jobs. Jobs also relies on it to stop long digit strings before they overflow,
// and NeedsANumber prints it, so the message follows when it changes.
constexpr unsigned kMaxJobs = 64;

// What getopt_long returns for a long option: a value of its own, apart
// from the short options, so that a message names it as it was given.
enum LongValue : int {
    // Starting at 256 keeps these values clear of the short option letters, so both kinds can be
    // case labels of one switch. This must stay the lowest value of the enum: Option tests optopt
    // >= kToSimplified to recognise a long option.
    kToSimplified = 256,
    kToTraditional,
    kWords,
    kChars,
    kRegion,
    kPhrases,
    kDict,
    kOutput,
    kOutputDir,
    kInPlace,
    kRaw,
    kWindowFormat,
    kKeepLinks,
    kReport,
    kReportFormat,
    kReportFile,
    kLabel,
    kStrict,
    kQuiet,
    kForce,
    kJobs,
    kHelp,
    kVersion,
    kVerbose,
    kRecursive,
    kFollowLinks,
    kNoSync,
    kUpdate,
    kFrom,
    kTo,
};

// A new option needs a row here, a LongValue and a case in Option, and a letter in kShortOptions
// if it has a short form. The row of nulls must stay last: getopt_long and the loops below stop at
// it. Row order shows to the user, since UnknownLong lists its matches in this order.
constexpr option kLongOptions[] = {
    {"to-simplified", no_argument, nullptr, kToSimplified},
    {"to-traditional", no_argument, nullptr, kToTraditional},
    {"words", no_argument, nullptr, kWords},
    {"chars", no_argument, nullptr, kChars},
    {"region", required_argument, nullptr, kRegion},
    {"phrases", no_argument, nullptr, kPhrases},
    {"dict", required_argument, nullptr, kDict},
    {"output", required_argument, nullptr, kOutput},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"in-place", no_argument, nullptr, kInPlace},
    {"raw", no_argument, nullptr, kRaw},
    {"window-format", no_argument, nullptr, kWindowFormat},
    {"keep-links", no_argument, nullptr, kKeepLinks},
    {"report", optional_argument, nullptr, kReport},
    {"report-format", required_argument, nullptr, kReportFormat},
    {"report-file", required_argument, nullptr, kReportFile},
    {"label", required_argument, nullptr, kLabel},
    {"strict", no_argument, nullptr, kStrict},
    {"quiet", no_argument, nullptr, kQuiet},
    {"force", no_argument, nullptr, kForce},
    {"jobs", required_argument, nullptr, kJobs},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"verbose", no_argument, nullptr, kVerbose},
    {"recursive", no_argument, nullptr, kRecursive},
    {"follow-links", no_argument, nullptr, kFollowLinks},
    {"no-sync", no_argument, nullptr, kNoSync},
    {"update", no_argument, nullptr, kUpdate},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing value is told apart from an unknown option.
constexpr char kShortOptions[] = ":stqhruo:d:j:";

// How an option was named: "--output" or "-o".
ByteString Shown(int value) {
    // The table holds LongValue numbers and no letters, so a short option finds no row and falls
    // through: kOutput gives "--output", 'o' gives "-o".
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == value) return ByteString("--") + o->name;
    // For an optopt of 0, which getopt_long leaves for an unknown long option, this yields a dash
    // and a zero byte. Option computes it but does not print it in that case.
    return ByteString("-") + static_cast<char>(value);
}

ByteString NeedsANumber(const ByteString& shown) {
    return Format(_("option '%s' needs a number from 1 to %s"), {shown, std::to_string(kMaxJobs)});
}

// Tells the two meanings of ':' apart in Option, by looking up what the table says about the
// option in optopt.
bool TakesNoValue(int value) {
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == value) return o->has_arg == no_argument;
    // Short letters have no row, so they end here, and a ':' for one of them, as in "-o" at the
    // end of the line, is reported as a missing value.
    return false;
}

// An argument getopt_long refused as a long option: unknown, or the
// prefix of more than one.
ByteString UnknownLong(const ByteString& arg) {
    // Cuts the name out from between the dashes and any '=': in "--fo=x" the '=' is at 4, so two
    // characters are taken, "fo". Without '=', npos - 2 is still far beyond the end and substr
    // stops at the end of the string. The argument must have at least two characters, or substr
    // throws.
    const ByteString name = arg.substr(2, arg.find('=') - 2);
    ByteString matches;
    std::size_t count = 0;
    for (const option* o = kLongOptions; o->name != nullptr; ++o) {
        // The same prefix rule getopt_long applies. "--fo" collects " '--force' '--follow-links'";
        // the leading blank of each entry is why the message below has none before its %s.
        if (std::string_view(o->name).starts_with(name)) {
            matches += ByteString(" '--") + o->name + "'";
            ++count;
        }
    }
    // A name that fits just one option is accepted by getopt_long and does not come here, so what
    // is not ambiguous fits none.
    if (count > 1)
        return Format(_("option '--%s' is ambiguous; possibilities:%s"), {name, matches});
    return Format(_("unknown option '--%s'"), name);
}

// --rep, --repo, --repor: shortened --report, as before --report-format
// and --report-file came, rather than ambiguous.
bool NamesReport(const ByteString& arg) {
    const ByteString name = arg.substr(2, arg.find('=') - 2);
    // Three letters are the least, because "re" also begins --region and --recursive and has to
    // stay ambiguous. The test asks whether "report" starts with the name, not the reverse, so
    // "--report-" does not pass and is still listed as ambiguous between --report-format and
    // --report-file.
    return name.size() >= 3 && std::string_view("report").starts_with(name);
}

// Serves for one Run, which moves the results out of the members. It must not be copied: the
// pointers in a copy's m_argv would still lead into the first object's m_storage.
class Parser {
public:
    explicit Parser(std::span<const ByteString> args) {
        // getopt_long permutes its argv and keeps pointers into it.
        m_storage.reserve(args.size() + 1);
        // Fills the place of argv[0], which getopt_long skips; without it the first real argument
        // would be passed over.
        m_storage.emplace_back("ziqiao-cli");
        m_storage.insert(m_storage.end(), args.begin(), args.end());
        // Pointers are taken only now that m_storage has its final size. Adding a string later
        // could move the others and leave these pointers dangling.
        for (ByteString& arg : m_storage) m_argv.push_back(arg.data());
        // The null that ends an argv by convention. It is not counted in argc, and the operand
        // loop in Run stops short of it.
        m_argv.push_back(nullptr);
    }

    // The order matters: options first, then operands, then their expansion, and Check last, since
    // it judges the finished list of inputs.
    ParsedOptions Run() {
        // Counted from m_storage rather than m_argv, which is longer by its closing null.
        const int argc = static_cast<int>(m_storage.size());
        // Each run starts afresh, and getopt_long says nothing itself.
        optind = 0;
        opterr = 0;
        for (;;) {
            const int c = getopt_long(argc, m_argv.data(), kShortOptions, kLongOptions, nullptr);
            if (c == -1) break;
            // The loop does not stop at an error. With "--bogus --help" the unknown option is
            // recorded, the walk continues, and the help is still found.
            Option(c);
        }
        // By the end of the walk getopt_long has moved the operands behind the options, so they
        // run from optind to the last argument, including what followed a "--". The i + 1 leaves
        // out the closing null.
        for (auto i = static_cast<std::size_t>(optind); i + 1 < m_argv.size(); ++i)
            m_options.inputs.emplace_back(m_argv[i]);
        // Has to come before Check, which counts the inputs for -o and compares their names for
        // -d.
        ExpandWildcards(m_options.inputs, m_options.unmatched);

        // Help goes before version, and both go before an error. Check is skipped for them, so
        // "--help" alone does not complain about a missing direction, and it is skipped after an
        // error, when the options may be incomplete.
        if (m_help)
            m_options.action = CliOptions::Action::Help;
        else if (m_version)
            m_options.action = CliOptions::Action::Version;
        else if (m_error.empty())
            Check();

        ParsedOptions result;
        // Just one of the two members is filled. An error recorded beside --help or --version is
        // dropped here, because the action is then no longer Convert.
        if (m_options.action != CliOptions::Action::Convert || m_error.empty())
            result.options = std::move(m_options);
        else
            result.error = std::move(m_error);
        return result;
    }

private:
    // Handles one result of getopt_long: a short letter, a LongValue, or '?' or ':' for a refusal.
    // The helpers it returns through give void; failure is known only from m_error.
    void Option(int c) {
        // On a refusal c is just the mark, and the option concerned is in optopt.
        const ByteString shown = Shown(c == '?' || c == ':' ? optopt : c);
        switch (c) {
            case 's':
            case kToSimplified:
                return Direction(ToSimplified);
            case 't':
            case kToTraditional:
                return Direction(ToTraditional);
            case 'q':
            case kQuiet:
                m_options.quiet = true;
                return;
            case 'h':
            case kHelp:
                m_help = true;
                return;
            case 'o':
            case kOutput:
                return SetPath(m_options.output, shown, optarg);
            case 'd':
            case kOutputDir:
                return SetPath(m_options.outputDir, shown, optarg);
            case kJobs:
            case 'j':
                return Jobs(shown, optarg);
            case kWords:
                return Script(true);
            case kChars:
                return Script(false);
            case kDict:
                // The table demands a value for this option, so optarg is not null here, but it
                // may be empty, as in "--dict=".
                if (*optarg == '\0') return Fail(_("option '--dict' needs a non-empty value"));
                // Repeats add up in the order given, unlike --output or --from, where a second one
                // is an error.
                m_options.dicts.emplace_back(optarg);
                return;
            case kPhrases:
                m_options.phrases = true;
                return;
            case kRegion:
                // A repeated --region replaces the earlier one. An unknown name leaves the
                // optional empty, which is what the test below looks at.
                m_options.region = RegionNamed(optarg);
                if (!m_options.region)
                    return Fail(_("option '--region' takes tw, hk, cn or standard"));
                return;
            case kInPlace:
                m_options.inPlace = true;
                return;
            case kRaw:
                return Form(true);
            case kWindowFormat:
                return Form(false);
            case kKeepLinks:
                m_options.keepLinks = true;
                return;
            case kReport:
                // The value is optional, so optarg is null for a bare "--report"; getopt_long
                // takes a value for such a long option only when it is joined by '='. In "--report
                // all", "all" is an operand.
                return Report(optarg);
            // The braces confine the local string: without them the later case labels would jump
            // over its initialisation, which C++ does not allow.
            case kReportFormat: {
                const ByteString value = optarg;
                if (value != "json" && value != "text")
                    return Fail(_("option '--report-format' takes text or json"));
                // The last --report-format wins, so "text" after "json" turns the records off
                // again.
                m_options.json = value == "json";
                return;
            }
            case kReportFile:
                return SetPath(m_options.reportFile, shown, optarg);
            case kLabel:
                if (*optarg == '\0') return Fail(_("option '--label' needs a non-empty value"));
                m_options.label = optarg;
                return;
            case kStrict:
                m_options.strict = true;
                return;
            case kForce:
                m_options.force = true;
                return;
            case kVersion:
                m_version = true;
                return;
            case kVerbose:
                m_options.verbose = true;
                return;
            case 'r':
            case kRecursive:
                m_options.recursive = true;
                return;
            case kFollowLinks:
                m_options.followLinks = true;
                return;
            case kNoSync:
                m_options.noSync = true;
                return;
            case 'u':
            case kUpdate:
                m_options.update = true;
                return;
            case kFrom:
                return Set(m_from, shown, optarg);
            case kTo:
                return Set(m_to, shown, optarg);
            case ':':
                // The BSD getopt_long of mingw-w64 says ':' also for a value
                // given to a long option that takes none.
                if (TakesNoValue(optopt))
                    return Fail(Format(_("option '%s' takes no value"), shown));
                return Fail(Format(_("option '%s' needs a value"), shown));
            default:
                // A long option given a value it does not take; an unknown or
                // ambiguous long one, which getopt_long leaves just behind optind;
                // an unknown short one.
                if (optopt >= kToSimplified)
                    return Fail(Format(_("option '%s' takes no value"), shown));
                // Zero means getopt_long could not settle on one long option, so the text has to
                // be fetched from the argument itself.
                if (optopt == 0) {
                    const ByteString arg = m_argv[static_cast<std::size_t>(optind - 1)];
                    // The condition is NamesReport; the part before the semicolon only finds the
                    // '='. For "--rep=all" it is at 5, and Report gets the text from 6 on, "all".
                    // For "--rep" it gets null, as a bare --report does. The pointer leads into
                    // the local arg, which lives until Report has copied it.
                    if (const std::size_t equals = arg.find('='); NamesReport(arg))
                        return Report(equals == ByteString::npos ? nullptr
                                                                 : arg.c_str() + equals + 1);
                    return Fail(UnknownLong(arg));
                }
                return Fail(Format(_("unknown option '%s'"), shown));
        }
    }

    // Takes null or an empty string as no value, so it serves both optarg and the shortened
    // spellings found in Option.
    void Report(const char* optionValue) {
        // "--report=" as zsh completes it is --report.
        const ByteString value = optionValue != nullptr ? optionValue : "";
        if (!value.empty() && value != "all")
            return Fail(_("option '--report' takes no value but 'all'"));
        m_options.report = true;
        // Once asked for, "all" stays: "--report=all --report" still lists all.
        m_options.reportAll = m_options.reportAll || value == "all";
    }

    // Keeps the first message and ignores later ones. It does not end the caller, which has to
    // return by itself where going on would do harm. An empty message would not count as an error,
    // since m_error being empty means there is none.
    void Fail(ByteString message) {
        if (m_error.empty()) m_error = std::move(message);
    }

    // For options that name a single path. Giving one twice is refused even with the same path.
    // The value must not be null.
    void SetPath(std::optional<ByteString>& slot, const ByteString& shown, const char* value) {
        if (*value == '\0') return Fail(Format(_("option '%s' needs a non-empty value"), shown));
        if (slot) return Fail(Format(_("option '%s' given twice"), shown));
        slot = value;
    }

    // Shared by --from and --to; the slot's address tells which one is being set.
    void Set(std::optional<SetId>& slot, const ByteString& shown, const char* value) {
        if (slot) return Fail(Format(_("option '%s' given twice"), shown));
        if (&slot == &m_from && ByteString(value) == "auto") {
            m_fromAuto = true;
            slot = SetId::Utf8;  // until each input says
            return;
        }
        const std::optional<SetId> set = FindSet(value);
        if (!set)
            return Fail(Format(_("option '%s': unknown set '%s'; the sets are %s"),
                               {shown, ByteString(value), SetNames()}));
        slot = set;
    }

    // The sets, from -s, -t, --from and --to: -s reads BIG5 and writes
    // GB2312, -t the other way, unless told otherwise; a Unicode input
    // gives its own encoding back.
    void Sets() {
        CliOptions& o = m_options;
        o.script = m_direction.has_value();
        // Reads o.direction, so Check must copy m_direction into it before calling Sets. Without
        // -s or -t, o.script is false and the direction was not chosen by the user.
        const ChosenSets sets = ChooseSets(o.script, o.direction, m_from, m_fromAuto, m_to);
        o.from = sets.from;
        o.to = sets.to;
        o.throughUnicode = sets.throughUnicode;
        o.fromAuto = m_fromAuto;
        // Kept apart from o.to, which is filled whether or not --to was given.
        o.toGiven = m_to.has_value();
    }

    void Direction(ConversionDirection direction) {
        // Repeating the same direction is harmless: "-s -s" passes, "-s -t" fails. The new value
        // is stored either way, but the recorded error then keeps Check from running.
        if (m_direction && *m_direction != direction)
            Fail(_("choose one direction: -s (to simplified) or -t (to traditional)"));
        m_direction = direction;
    }

    // m_raw is there to notice the contradiction; m_options.raw keeps its default when neither
    // form is named.
    void Form(bool raw) {
        if (m_raw && *m_raw != raw) Fail(_("choose one form: --raw or --window-format"));
        m_raw = raw;
        m_options.raw = raw;
    }

    // Stored in m_words only. What it means for the options depends on the form, which may come
    // later on the line, so Check decides.
    void Script(bool words) {
        if (m_words && *m_words != words) Fail(_("choose one: --words or --chars"));
        m_words = words;
    }

    // Reads plain decimal digits, so signs and blanks are refused, as in "+4". Leading zeros pass:
    // "08" is 8.
    void Jobs(const ByteString& shown, std::string_view value) {
        unsigned jobs = 0;
        for (char c : value) {
            // Testing jobs before it grows bounds it at 64 * 10 + 9 = 649, so it cannot overflow.
            // "6400" becomes 6, 64, 640 and is refused at the fourth digit.
            if (c < '0' || c > '9' || jobs > kMaxJobs) return Fail(NeedsANumber(shown));
            jobs = jobs * 10 + static_cast<unsigned>(c - '0');
        }
        // Catches what the loop lets through: an empty value and "0", which leave 0, and numbers
        // such as "65" or "640", whose last digit took them over the limit.
        if (jobs < 1 || jobs > kMaxJobs) return Fail(NeedsANumber(shown));
        m_options.jobs = jobs;
    }

    // Runs once, with no error recorded, and stops at the first conflict. It also completes the
    // options on the way, so several steps depend on those before them: the direction before the
    // sets, the sets before the form, the form before words, and words before what needs them.
    void Check() {
        CliOptions& o = m_options;
        // A direction is enough by itself, since the sets have defaults then. Without one, both
        // sets must be named: "--from big5" alone is refused.
        if (!m_direction && !(m_from && m_to))
            return Fail(
                _("no direction: give -s (to simplified) or -t (to traditional), or --from SET "
                  "and --to SET to change the encoding only"));
        if (m_direction) o.direction = *m_direction;
        Sets();
        // throughUnicode has just been set by Sets, so this cannot move above that call.
        if (o.throughUnicode && !o.raw)
            return Fail(Format(_("--window-format writes the window's BIG5 and GB2312 only: "
                                 "not with --from or --to %s"),
                               ByteString(SetName(o.to))));
        // The window's bytes come from its tables alone.
        if (!o.raw) {
            // Comparing the optional with true holds only when --words was given; an empty
            // optional is not equal to true, so the plain default passes.
            if (m_words == true)
                return Fail(
                    _("--window-format converts character by character: no --words with it"));
            // Turning words off here is what makes the following tests refuse --region, --dict and
            // --phrases together with --window-format.
            o.words = false;
        } else if (m_words) {
            // Without --words or --chars the default in CliOptions stands.
            o.words = *m_words;
        }
        if (o.region && !o.words)
            return Fail(
                _("--region chooses the forms of words: not with --chars or --window-format"));
        if (!o.dicts.empty() && !o.words)
            return Fail(_("--dict adds words: not with --chars or --window-format"));
        if (o.phrases && !o.words)
            return Fail(_("--phrases converts words: not with --chars or --window-format"));
        // --phrases without a region is accepted, as is --region=tw; hk, cn and standard are
        // refused.
        if (o.phrases && o.region && *o.region != Region::Taiwan)
            return Fail(_("--phrases is Taiwan's vocabulary: --region=tw or none"));
        // True with no inputs or when any input is "-", so "a.txt -" counts too. --in-place and -d
        // both refuse it, as standard input has no file to replace and no name to write under.
        bool standardInput = o.inputs.empty();
        for (const ByteString& input : o.inputs) standardInput = standardInput || input == "-";
        // Tested while "-o -" is still in place, so "-o - -d DIR" is refused too, as is "-o -"
        // with --in-place below.
        if (o.output && o.outputDir) return Fail(_("-o and -d exclude each other"));
        if (o.inPlace) {
            if (o.output || o.outputDir)
                return Fail(_("--in-place writes each input over itself: no -o or -d with it"));
            if (standardInput) return Fail(_("--in-place needs named input files"));
        }
        if (o.recursive && !o.outputDir && !o.inPlace)
            return Fail(_("-r needs -d DIR or --in-place"));
        if (o.followLinks && !o.recursive) return Fail(_("--follow-links goes with -r"));
        if (o.reportFile && !o.json)
            return Fail(_("--report-file holds records: give --report-format=json with it"));
        // The records list every place, as --report does.
        if (o.json) o.report = true;
        // An input replaced by itself is never older than its target.
        if (o.update && o.inPlace)
            return Fail(_("--update compares each input with its target: not with --in-place"));
        // The "-" is tested as well because it is dropped only further down; standard output has
        // no age to compare with.
        if (o.update && !o.outputDir && (!o.output || o.output == "-"))
            return Fail(_("--update needs a target to compare: -o FILE or -d DIR"));
        // "-o -" is standard output, where any number of inputs may go.
        if (o.output == "-") o.output.reset();
        // By now "-o -" is gone, so "-o - a b" passes and "-o out a b" does not. The count is
        // taken after wildcard expansion.
        if (o.output && o.inputs.size() > 1)
            return Fail(_("-o takes one input; use -d DIR for several"));
        if (o.outputDir) {
            if (standardInput) return Fail(_("-d needs named input files"));
            // Outputs go into DIR under the input's base name, so "a/x.txt" and "b/x.txt" would
            // both become DIR/x.txt, one over the other. insert reports the second as already
            // there. Naming the same input twice is refused by the same test.
            std::set<ByteString> names;
            for (const ByteString& input : o.inputs)
                if (!names.insert(BaseName(input)).second)
                    return Fail(Format(_("two inputs named '%s' for one folder"), BaseName(input)));
        }
    }

    std::vector<ByteString> m_storage;  // the program's name, then the arguments
    // Pointers into m_storage with a null at the end. getopt_long reorders these and leaves
    // m_storage in the order given, so an index from optind is valid here and not there.
    std::vector<char*> m_argv;
    CliOptions m_options;
    // Empty until -s or -t is seen, which is how Check knows that no direction was given.
    std::optional<ConversionDirection> m_direction;
    std::optional<bool> m_raw;
    // Empty means not given, and ChooseSets receives them so. With --from auto, m_from holds a
    // placeholder, so read it together with m_fromAuto.
    std::optional<SetId> m_from, m_to;
    bool m_fromAuto = false;
    // Empty, true for --words, false for --chars.
    std::optional<bool> m_words;
    bool m_help = false;
    bool m_version = false;
    // The first failure, or empty if there is none.
    ByteString m_error;
};

}  // namespace

// The Parser is a temporary and its copy of the arguments goes with it, so the result must not
// hold pointers into that copy; the inputs, for one, are strings of their own.
ParsedOptions ParseCliOptions(std::span<const ByteString> args) { return Parser(args).Run(); }

// Nothing ties this text to kLongOptions or to the checks above, so a changed option, default or
// exit status has to be changed here as well. The first part is made a ByteString so that the
// others are appended to a string. In these raw literals a closing parenthesis followed directly
// by a double quote ends the text, so that pair cannot appear in the wording.
ByteString HelpText() {
    // By sections, so that a catalogue may translate each on its own.
    return ByteString(_(R"(Usage: ziqiao-cli -s|-t [--from SET] [--to SET] [OPTION]... [INPUT]...
  or:  ziqiao-cli --from SET --to SET [OPTION]... [INPUT]...
Converts plain-text Chinese files between BIG5 and GB2312, and between any of
the sets below, by words, as a reader of the other script writes them, or
with --chars through the code tables of the ziqiao window. Only the
characters change: line ends, tabs and the end of the file stay as they are,
unless --window-format is given. With no INPUT, or where INPUT is -, reads
standard input; writes standard output unless told otherwise (-o - names it
too). Long options may be shortened to any prefix that names one option only
(--win for --window-format).

)")) + _(R"(Direction (one is needed, unless --from and --to change the encoding only):
  -s, --to-simplified    to simplified characters; BIG5 to GB2312 by default
  -t, --to-traditional   to traditional characters; GB2312 to BIG5 by default

)") + _(R"(Sets:
      --from=SET         read the input as SET (default: BIG5 with -s,
                         GB2312 with -t); auto finds each input's set from
                         its start (a byte-order mark, UTF-8, then the set
                         that reads it cleanly and gives common hanzi),
                         names it, and refuses what no set or two fit
      --to=SET           write SET (default: GB2312 with -s, BIG5 with -t;
                         a Unicode --from, its own encoding)
  SET is one of big5, cp950 (BIG5 with the euro and the ETEN row),
  big5-hkscs, gb2312, gbk (cp936), gb18030, utf-8, utf-16 (a byte-order mark
  read and written as iconv does), in any case; iconv's aliases too. Without
  -s or -t only the encoding changes. What SET cannot write becomes its
  filler and is reported, naming a wider --to that keeps it. Between
  other sets than BIG5 and GB2312, -s and -t go through Unicode: by words,
  with every character of OpenCC's data, or with --chars character by
  character (the window's tables first between the legacy sets, else
  OpenCC's characters); --window-format takes BIG5 and GB2312 only.

)") + _(R"(Conversion:
      --words            the default: by words, with OpenCC's phrase and
                         character data (头发 -> 頭髮, 後來 -> 后来); what
                         the output set lacks is still lost
      --chars            character by character through the code tables,
                         as the window converts: a character that both sets
                         hold stays itself (头发 -> 頭發, 後來 -> 後来)
      --region=REGION    whose forms the words write: tw (Taiwan: 才 秘 吃),
                         hk (Hong Kong), cn (the mainland) or standard
                         (OpenCC's standard forms: 纔 祕 喫); by default the
                         output set's reader's: tw for BIG5 and cp950, hk
                         for big5-hkscs, cn for the GB sets, standard for
                         UTF-8 and UTF-16
      --phrases          Taiwan's vocabulary too (OpenCC's s2twp and tw2sp):
                         软件 <-> 軟體, 网络 <-> 網路; through Unicode a word
                         may change its length (内存 <-> 記憶體), between
                         BIG5 and GB2312 such a word stays as it is
      --dict=FILE        your own words over the others (may be repeated,
                         the last first): OpenCC's text form, one word, a
                         tab and its replacement a line, UTF-8, '#' for a
                         comment; with -t the words are simplified, with -s
                         traditional; a malformed line is an error (status
                         2), a word the sets cannot hold is named and left
                         out, as is one of another length between BIG5 and
                         GB2312

)") + _(R"(Output:
  -o, --output=FILE      write to FILE (one input only); - is standard output
  -d, --output-dir=DIR   write each input to DIR under its own name; DIR and
                         its missing parents are made as mkdir -p makes them
      --in-place         replace each input by its conversion
      --window-format    write exactly what the window writes: by
                         characters (--chars), tabs as eight blanks, every
                         line ended by CR LF, a line end after the last line
      --raw              the default, by name: the code pairs only
  -r, --recursive        convert the files below each input folder: with -d,
                         into a tree of the same names under DIR/FOLDER;
                         with --in-place, each in place; what is not a
                         regular file is named and skipped
      --follow-links     with -r, follow symbolic links below the folders
                         (not one in a sticky world-writable folder made by
                         neither you nor the folder's owner); else they are
                         named and skipped
      --keep-links       write the new contents into a file that is replaced,
                         rather than rename a new file over it, so that its
                         other hard links see them too; no longer
                         all-or-nothing: a failure while it is written back
                         leaves the file partly rewritten
      --no-sync          do not wait for replaced files to reach the disk:
                         faster, but a crash may leave them empty or old
  -u, --update           convert only the inputs whose target is missing or
                         older than the input, as cp -u, so that a rerun
                         after a failure does only what is left; with -o
                         FILE or -d DIR, not --in-place; standard input is
                         always converted; --verbose names each input left
  An output that is the same file as an input is refused, whatever its
  spelling; a file is replaced only once all of its new contents are written,
  as a new file (its other hard links keep the old contents: said when so).
  --in-place takes regular files only; an input named twice converts once.
  Many files are synced to disk together, each renamed into place only
  after that sync.

)") + _(R"(Losses and checks:
      --report           list on standard error every character that had no
                         counterpart and became the filler, where it stands
                         (PATH:LINE:COLUMN: CHARACTER CODE), then a count per
                         file; the character shows where the locale can
                         write it
      --report=all       the same, and with -t every character whose
                         traditional form depends on the word (发 -> 發 or 髮)
      --report-format=json  the outcomes as JSON records on standard error,
                         one object a line, written as each comes: one for
                         every place --report lists (file, line, column,
                         code, char, kind: lost, refused or depends-on-word)
                         and one for each input at its end (file, status,
                         lost, refused, bytes_in, bytes_out, skipped, error,
                         retry); every other message is a record too
                         ({"record":"message","text":...}); text is the
                         default, the words above
      --report-file=FILE  the records into FILE instead (made anew); the
                         messages stay words on standard error
      --label=NAME       call standard input NAME in every message and
                         record, rather than <stdin>
      --strict           any such loss is an error (status 3); with
                         --in-place the input then stays as it was
  -q, --quiet            no summary line for a file that lost characters
      --force            convert input that looks like UTF-8, has a
                         byte-order mark, is in the output encoding already,
                         or holds bytes anywhere that are not text of the
                         source set (a lead byte outside it, a pair that is
                         no code of it: listed by --report); and replace
                         a target one may not write (mode 0444)

)") + _(R"(Speed:
  -j, --jobs=N           use up to N processors (default: one per processor,
                         at most 8): several files at once, each on one
                         thread, each written as with -j 1; one large file
                         on N threads; -j 1 converts on one

)") + _(R"(  -h, --help             show this help and exit
      --version          show the version and exit; with --verbose also
                         the instruction set of the pair scan and the threads
      --verbose          with --update, name each input left as it is

)") + _(R"(Exit status:
  0  done; with -r also where links, FIFOs, sockets or devices below a folder
     were named and skipped, as asked
  1  an input or output failed: a file not read, written or replaced, or a
     folder not walked
  2  wrong usage
  3  characters were lost under --strict
  4  an input was refused as suspicious, or was not clean source text: a
     file it was to replace is left as it was, standard output has it
     converted
With several inputs, the first of 1, 4, 3 that applies to any of them.
Only a 1 may pass when the run is made again, and only for some causes (a
full disk, a busy or locked file, a lack of memory, an input or output
error, a file changed while it was converted): the records of
--report-format=json say which ("retry": true); 2, 3 and 4 come again.
)");
}

}  // namespace ziqiao::cli
