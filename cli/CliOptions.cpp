#include "CliOptions.h"

#include <set>
#include <string>
#include <string_view>

namespace ziqiao::cli {
namespace {

constexpr unsigned kMaxJobs = 64;

ByteString BaseName(const ByteString& path) {
    ByteString trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.find_last_of('/');
    return slash == ByteString::npos ? trimmed : trimmed.substr(slash + 1);
}

class Parser {
public:
    explicit Parser(std::span<const ByteString> args) : m_args(args) {}

    ParsedOptions Run() {
        bool endOfOptions = false;
        for (m_next = 0; m_next < m_args.size();) {
            const ByteString& arg = m_args[m_next++];
            if (endOfOptions || arg == "-" || arg.size() < 2 || arg[0] != '-') {
                m_options.inputs.push_back(arg);
            } else if (arg == "--") {
                endOfOptions = true;
            } else if (arg[1] == '-') {
                Long(arg);
            } else {
                Short(arg);
            }
        }
        if (m_help)
            m_options.action = CliOptions::Action::Help;
        else if (m_version)
            m_options.action = CliOptions::Action::Version;
        else if (m_error.empty())
            Check();

        ParsedOptions result;
        if (m_options.action != CliOptions::Action::Convert || m_error.empty())
            result.options = std::move(m_options);
        else
            result.error = std::move(m_error);
        return result;
    }

private:
    void Fail(ByteString message) {
        if (m_error.empty()) m_error = std::move(message);
    }

    // The value of an option: what was joined to it, or the next argument.
    std::optional<ByteString> Value(const ByteString& shown, std::optional<ByteString> joined) {
        if (joined) return joined;
        if (m_next < m_args.size()) return m_args[m_next++];
        Fail("option '" + shown + "' needs a value");
        return std::nullopt;
    }

    void SetPath(std::optional<ByteString>& slot, const ByteString& shown,
                 std::optional<ByteString> value) {
        if (!value) return;
        if (value->empty()) return Fail("option '" + shown + "' needs a non-empty value");
        if (slot) return Fail("option '" + shown + "' given twice");
        slot = std::move(value);
    }

    void Direction(ConversionDirection direction) {
        if (m_direction && *m_direction != direction)
            Fail("choose one direction: -s (to simplified) or -t (to traditional)");
        m_direction = direction;
    }

    bool Flag(std::string_view name) {
        static constexpr struct {
            std::string_view name;
            bool CliOptions::*member;
        } kFlags[] = {
            {"raw", &CliOptions::raw},
            {"in-place", &CliOptions::inPlace},
            {"report", &CliOptions::report},
            {"strict", &CliOptions::strict},
            {"quiet", &CliOptions::quiet},
            {"force", &CliOptions::force},
            {"keep-links", &CliOptions::keepLinks},
            {"words", &CliOptions::words},
            {"verbose", &CliOptions::verbose},
            {"recursive", &CliOptions::recursive},
            {"follow-links", &CliOptions::followLinks},
            {"no-sync", &CliOptions::noSync},
        };
        for (const auto& flag : kFlags) {
            if (flag.name == name) {
                m_options.*flag.member = true;
                return true;
            }
        }
        if (name == "to-simplified") {
            Direction(ToSimplified);
        } else if (name == "to-traditional") {
            Direction(ToTraditional);
        } else if (name == "help") {
            m_help = true;
        } else if (name == "version") {
            m_version = true;
        } else {
            return false;
        }
        return true;
    }

    void Jobs(const ByteString& shown, std::optional<ByteString> value) {
        if (!value) return;
        unsigned jobs = 0;
        for (char c : *value) {
            if (c < '0' || c > '9' || jobs > kMaxJobs)
                return Fail("option '" + shown + "' needs a number from 1 to " +
                            std::to_string(kMaxJobs));
            jobs = jobs * 10 + static_cast<unsigned>(c - '0');
        }
        if (jobs < 1 || jobs > kMaxJobs)
            return Fail("option '" + shown + "' needs a number from 1 to " +
                        std::to_string(kMaxJobs));
        m_options.jobs = jobs;
    }

    void Long(const ByteString& arg) {
        const auto eq = arg.find('=');
        const ByteString name = arg.substr(2, eq == ByteString::npos ? ByteString::npos : eq - 2);
        std::optional<ByteString> joined;
        if (eq != ByteString::npos) joined = arg.substr(eq + 1);
        const ByteString shown = "--" + name;
        if (name == "output") return SetPath(m_options.output, shown, Value(shown, joined));
        if (name == "output-dir") return SetPath(m_options.outputDir, shown, Value(shown, joined));
        if (name == "report" && joined) {
            if (*joined != "all") return Fail("option '--report' takes no value but 'all'");
            m_options.report = m_options.reportAll = true;
            return;
        }
        if (name == "jobs") return Jobs(shown, Value(shown, joined));
        if (!Flag(name)) return Fail("unknown option '" + shown + "'");
        if (joined) Fail("option '" + shown + "' takes no value");
    }

    void Short(const ByteString& arg) {
        for (std::size_t i = 1; i < arg.size(); ++i) {
            const char c = arg[i];
            const ByteString shown = ByteString("-") + c;
            std::optional<ByteString> joined;
            if (i + 1 < arg.size()) joined = arg.substr(i + 1);
            switch (c) {
                case 's':
                    Direction(ToSimplified);
                    break;
                case 't':
                    Direction(ToTraditional);
                    break;
                case 'q':
                    m_options.quiet = true;
                    break;
                case 'h':
                    m_help = true;
                    break;
                case 'r':
                    m_options.recursive = true;
                    break;
                case 'o':
                    return SetPath(m_options.output, shown, Value(shown, joined));
                case 'd':
                    return SetPath(m_options.outputDir, shown, Value(shown, joined));
                case 'j':
                    return Jobs(shown, Value(shown, joined));
                default:
                    return Fail("unknown option '" + shown + "'");
            }
        }
    }

    void Check() {
        CliOptions& o = m_options;
        if (!m_direction)
            return Fail("no direction: give -s (to simplified) or -t (to traditional)");
        o.direction = *m_direction;
        bool standardInput = o.inputs.empty();
        for (const ByteString& input : o.inputs) standardInput = standardInput || input == "-";
        if (o.output && o.outputDir) return Fail("-o and -d exclude each other");
        if (o.inPlace) {
            if (o.output || o.outputDir)
                return Fail("--in-place writes each input over itself: no -o or -d with it");
            if (standardInput) return Fail("--in-place needs named input files");
        }
        if (o.recursive && !o.outputDir && !o.inPlace) return Fail("-r needs -d DIR or --in-place");
        if (o.followLinks && !o.recursive) return Fail("--follow-links goes with -r");
        if (o.output && o.inputs.size() > 1)
            return Fail("-o takes one input; use -d DIR for several");
        if (o.outputDir) {
            if (standardInput) return Fail("-d needs named input files");
            std::set<ByteString> names;
            for (const ByteString& input : o.inputs)
                if (!names.insert(BaseName(input)).second)
                    return Fail("two inputs named '" + BaseName(input) + "' for one folder");
        }
    }

    std::span<const ByteString> m_args;
    std::size_t m_next = 0;
    CliOptions m_options;
    std::optional<ConversionDirection> m_direction;
    bool m_help = false;
    bool m_version = false;
    ByteString m_error;
};

}  // namespace

ParsedOptions ParseCliOptions(std::span<const ByteString> args) { return Parser(args).Run(); }

ByteString HelpText() {
    return R"(Usage: ziqiao-cli -s|-t [OPTION]... [INPUT]...
Converts plain-text Chinese files between BIG5 and GB2312, byte for byte as
the ziqiao window does. With no INPUT, or where INPUT is -, reads standard
input; writes standard output unless told otherwise.

Direction (one is needed):
  -s, --to-simplified    BIG5 to GB2312
  -t, --to-traditional   GB2312 to BIG5

Conversion:
      --words            by words, with OpenCC's phrase and character data
                         (头发 -> 頭髮, 後來 -> 后来), not character by
                         character as the window does; still BIG5 and GB2312
                         bytes, and what the output set lacks is still lost

Output:
  -o, --output=FILE      write to FILE (one input only)
  -d, --output-dir=DIR   write each input to DIR under its own name
      --in-place         replace each input by its conversion
      --raw              convert the code pairs only: line ends, tabs and
                         the end of the file stay as they are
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
  An output that is the same file as an input is refused, whatever its
  spelling; a file is replaced only once all of its new contents are written,
  as a new file (its other hard links keep the old contents: said when so).
  --in-place takes regular files only; an input named twice converts once.
  Many files are synced to disk together, each renamed into place only
  after that sync.

Losses and checks:
      --report           list on standard error every character that had no
                         counterpart and became the filler, where it stands
                         (PATH:LINE:COLUMN: CHARACTER CODE), then a count per
                         file; the character shows where the locale can
                         write it
      --report=all       the same, and with -t every character whose
                         traditional form depends on the word (发 -> 發 or 髮)
      --strict           any such loss is an error (status 3); with
                         --in-place the input then stays as it was
  -q, --quiet            no summary line for a file that lost characters
      --force            convert input that looks like UTF-8, has a
                         byte-order mark, is in the output encoding already,
                         or holds bytes anywhere that are not text of the
                         source set (a lead byte outside it, a pair that is
                         no code of it: listed by --report)

Speed:
  -j, --jobs=N           use up to N processors (default: one per processor,
                         at most 8): several files at once, each on one
                         thread, each written as with -j 1; one large file
                         on N threads; -j 1 converts on one

  -h, --help             show this help and exit
      --version          show the version and exit; with --verbose also
                         the instruction set of the pair scan and the threads

Exit status: 0 done; 1 an input or output failed; 2 wrong usage; 3 characters
were lost under --strict; 4 an input was refused as suspicious, or was not
clean source text: a file it was to replace is left as it was, standard
output has it converted. With several inputs, the first of 1, 4, 3 that
applies to any of them.
)";
}

}  // namespace ziqiao::cli
