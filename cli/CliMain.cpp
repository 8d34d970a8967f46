#include "CliMain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "ConverterApp.h"
#include "Exceptions.h"
#include "FileIdentity.h"
#include "InputCheck.h"
#include "LineConverter.h"
#include "LossReport.h"
#include "MessageBox.h"
#include "OutputSink.h"
#include "ParallelConverter.h"
#include "Progress.h"
#include "ReplacingFile.h"
#include "StreamConverter.h"
#include "UniqueFd.h"

namespace ziqiao::cli {
namespace {

constexpr const char* kProgram = "ziqiao-cli";
const ByteString kStandardInput = "<stdin>";
const ByteString kStandardOutput = "<stdout>";

[[noreturn]] void RaiseFileError(int cause, int err, const ByteString& path) {
    throw CFileException(cause, err, path);
}

[[noreturn]] void RaiseErrno(int err, const ByteString& path) {
    RaiseFileError(CFileException::ErrnoToCause(err, path), err, path);
}

ByteString BaseName(const ByteString& path) {
    ByteString trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.find_last_of('/');
    return slash == ByteString::npos ? trimmed : trimmed.substr(slash + 1);
}

// Start-up reports a table it cannot obtain through a message box; here
// that is a line on standard error.
class ErrorLineMessages final : public MessageBoxService {
public:
    explicit ErrorLineMessages(int fd) : m_fd(fd), m_previous(SetMessageBoxService(this)) {}
    ~ErrorLineMessages() override { SetMessageBoxService(m_previous); }
    ErrorLineMessages(const ErrorLineMessages&) = delete;
    ErrorLineMessages& operator=(const ErrorLineMessages&) = delete;

    int Show(const MessageBoxRequest& request) override {
        ByteString text = request.text;
        text.erase(0, text.find_first_not_of("\n "));
        const ByteString line = ByteString(kProgram) + ": " + text + "\n";
        [[maybe_unused]] const ssize_t n = ::write(m_fd, line.data(), line.size());
        return IDOK;
    }

private:
    int m_fd;
    MessageBoxService* m_previous;
};

// An output that is one of the inputs, under whatever name.
struct OutputIsInput {
    ByteString path;
};

class Run {
public:
    Run(const CliOptions& options, const CliStreams& streams, const SystemCalls& calls,
        ConversionTable table)
        : m_options(options),
          m_streams(streams),
          m_calls(calls),
          m_table(table),
          m_progress(calls, streams.err, streams.errIsTerminal && !options.quiet),
          m_outputIdentity(IdentityOf(streams.out)) {}

    int All() {
        std::vector<ByteString> inputs = m_options.inputs;
        if (inputs.empty()) inputs.push_back("-");
        bool failed = false, refused = false, lost = false;
        for (const ByteString& input : inputs) {
            const int status = One(input);
            failed = failed || status == kFileFailed;
            refused = refused || status == kSuspicious;
            lost = lost || status == kCharactersLost;
            if (m_outputBroken) break;
        }
        if (failed) return kFileFailed;
        if (refused) return kSuspicious;
        return lost ? kCharactersLost : kSuccess;
    }

private:
    void Say(const ByteString& text) {
        m_progress.Clear();
        [[maybe_unused]] const ssize_t n = m_calls.write(m_streams.err, text.data(), text.size());
    }

    int One(const ByteString& input) {
        const bool standardInput = input == "-";
        const ByteString& name = standardInput ? kStandardInput : input;
        try {
            return Convert(input, name, standardInput);
        } catch (const OutputIsInput& e) {
            // The window's own word for a file chosen as source and target.
            ByteString message;
            CFileException(CFileException::sharingViolation, 0, e.path).GetErrorMessage(message);
            Say(ByteString(kProgram) + ": " + message +
                " (the output is this input; --in-place converts it in place)\n");
        } catch (const CFileException& e) {
            ByteString message;
            e.GetErrorMessage(message);
            Say(ByteString(kProgram) + ": " + message + "\n");
            if (e.m_strFileName == kStandardOutput) m_outputBroken = true;
        } catch (const std::bad_alloc&) {
            Say(ByteString(kProgram) + ": " + kOutOfMemoryText + "\n");
        }
        return kFileFailed;
    }

    // The file the conversion of `input` replaces, or none for standard output.
    std::optional<ByteString> TargetOf(const ByteString& input) const {
        if (m_options.inPlace) return input;
        if (m_options.output) return *m_options.output;
        if (m_options.outputDir) return *m_options.outputDir + "/" + BaseName(input);
        return std::nullopt;
    }

    int Convert(const ByteString& input, const ByteString& name, bool standardInput) {
        const UniqueFd source(standardInput ? m_streams.in : OpenInput(input, m_options.inPlace),
                              !standardInput);
        struct stat st {};
        if (::fstat(source.get(), &st) != 0) RaiseErrno(errno, name);
        if (S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, name);

        const std::optional<ByteString> target = TargetOf(input);
        if (const std::optional<FileIdentity> in = IdentityOf(source.get());
            in && !m_options.inPlace) {
            const std::optional<FileIdentity> out = target ? IdentityOf(*target) : m_outputIdentity;
            if (out == in) throw OutputIsInput{target ? *target : name};
        }

        std::vector<unsigned char> prefix = ReadPrefix(source.get(), name);
        const bool whole = prefix.size() < kCheckedPrefix;
        if (!m_options.force) {
            const Suspicion suspicion = CheckInput(prefix, whole, m_options.direction);
            if (suspicion != Suspicion::None) {
                Say(ByteString(kProgram) + ": " + name + ": " +
                    SuspicionText(suspicion, m_options.direction) +
                    "; --force converts it anyway\n");
                return kSuspicious;
            }
        }

        std::unique_ptr<OutputSink> sink = OpenOutput(target);
        StreamConverter converter(Pairs(), m_options.raw ? LineForm::Raw : LineForm::Window);
        std::optional<LossReport> report;
        if (m_options.report) {
            report.emplace(name, m_options.direction,
                           [this](std::string_view lines) { Say(ByteString(lines)); });
            converter.SetObserver(&*report);
        }
        m_progress.Begin(name, S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1);

        // A large file without a report goes through the threads; the
        // rest, which they would gain nothing on, through one.
        const unsigned jobs = m_options.jobs != 0 ? m_options.jobs : DefaultJobs();
        std::optional<std::uint64_t> parallelLost;
        if (jobs > 1 && !whole && !report && S_ISREG(st.st_mode)) {
            std::size_t from = 0;
            parallelLost =
                ParallelConverter(Pairs(), m_options.raw ? LineForm::Raw : LineForm::Window, jobs)
                    .Run(
                        [&](unsigned char* buffer, std::size_t count) {
                            if (from < prefix.size()) {
                                const std::size_t n = std::min(count, prefix.size() - from);
                                std::memcpy(buffer, prefix.data() + from, n);
                                from += n;
                                return n;
                            }
                            return Read(source.get(), buffer, count, name);
                        },
                        [&](std::span<const unsigned char> bytes) { sink->Write(bytes); },
                        [&](std::uint64_t total) { m_progress.Update(total); });
        }
        // Without threads to be had, one converts it all.
        const bool parallel = parallelLost.has_value();

        std::uint64_t total = 0;
        auto pump = [&](std::size_t n) {
            sink->Write(converter.Convert(n));
            if (report) report->Flush();
            total += n;
            m_progress.Update(total);
        };
        for (std::size_t from = 0; !parallel && from < prefix.size();) {
            const std::span<unsigned char> space = converter.Space();
            const std::size_t n = std::min(space.size(), prefix.size() - from);
            std::memcpy(space.data(), prefix.data() + from, n);
            from += n;
            pump(n);
        }
        prefix = {};
        if (!whole && !parallel) {
            for (;;) {
                const std::span<unsigned char> space = converter.Space();
                const std::size_t n = Read(source.get(), space.data(), space.size(), name);
                if (n == 0) break;
                pump(n);
            }
        }
        if (!parallel) sink->Write(converter.Finish());
        m_progress.Clear();

        const std::uint64_t lost = parallel ? *parallelLost : converter.Lost();
        const bool strictLoss = m_options.strict && lost > 0;
        if (strictLoss && m_options.inPlace) {
            Say(ByteString(kProgram) + ": " + name + ": " + LossCounts(lost, nullptr) +
                "; left as it was (--strict)\n");
            return kCharactersLost;  // the sink goes without replacing anything
        }
        sink->Commit();

        if (report) {
            const std::uint64_t wordDependent = report->WordDependent();
            Say(name + ": " +
                LossCounts(lost, m_options.direction == ToTraditional ? &wordDependent : nullptr) +
                "\n");
        } else if (lost > 0 && !m_options.quiet) {
            Say(ByteString(kProgram) + ": " + name + ": " + LossCounts(lost, nullptr) + "\n");
        }
        return strictLoss ? kCharactersLost : kSuccess;
    }

    // The table of every pair, built once for all the inputs.
    const PairTable& Pairs() {
        if (!m_pairs)
            m_pairs.emplace(m_options.direction == ToSimplified
                                ? PairTable::ToSimplified(m_table)
                                : PairTable::ToTraditional(m_table));
        return *m_pairs;
    }

    // Held as the window holds its source: shared for reading, so other
    // readers may go on, exclusive when the file is to be replaced. A file
    // that another run holds is a sharing violation.
    static int OpenInput(const ByteString& path, bool exclusive) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) RaiseErrno(errno, path);
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            RaiseErrno(err, path);
        }
        return fd;
    }

    std::unique_ptr<OutputSink> OpenOutput(const std::optional<ByteString>& target) {
        if (!target)
            return std::make_unique<DescriptorSink>(m_calls, m_streams.out, kStandardOutput, false);
        struct stat st {};
        if (::stat(target->c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, *target);
            // A device or pipe cannot be replaced; it is written as it is.
            if (!S_ISREG(st.st_mode)) {
                const int fd = ::open(target->c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) RaiseErrno(errno, *target);
                return std::make_unique<DescriptorSink>(m_calls, fd, *target, true);
            }
        }
        // In place, the input's own exclusive hold covers the target.
        return std::make_unique<ReplacingFile>(m_calls, *target, !m_options.inPlace);
    }

    std::size_t Read(int fd, unsigned char* buffer, std::size_t count, const ByteString& name) {
        for (;;) {
            const ssize_t n = m_calls.read(fd, buffer, count);
            if (n >= 0) return static_cast<std::size_t>(n);
            // A read error has no cause of its own, as in the window.
            if (errno != EINTR) RaiseFileError(CFileException::genericException, errno, name);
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
    std::optional<PairTable> m_pairs;
    Progress m_progress;
    std::optional<FileIdentity> m_outputIdentity;
    bool m_outputBroken = false;
};

bool WriteText(int fd, const ByteString& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

int RunCli(std::span<const ByteString> args, const CliStreams& streams, const SystemCalls& calls) {
    const ParsedOptions parsed = ParseCliOptions(args);
    if (!parsed.options) {
        WriteText(streams.err, ByteString(kProgram) + ": " + parsed.error + "\nTry '" + kProgram +
                                   " --help' for more information.\n");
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
        return WriteText(streams.out, text) ? kSuccess : kFileFailed;
    }

    const ErrorLineMessages messages(streams.err);
    CConverterApp app;
    app.m_pszAppName = kProgram;
    app.m_hInstance = &ExecutableResources();
    app.LoadTables();
    const ConversionTable table =
        options.direction == ToSimplified ? app.GetBig5ToGbTable() : app.GetGbToBig5Table();
    if (table == nullptr) return kFileFailed;  // start-up has said which one

    try {
        return Run(options, streams, calls, table).All();
    } catch (const std::bad_alloc&) {
        WriteText(streams.err, ByteString(kProgram) + ": " + kOutOfMemoryText + "\n");
        return kFileFailed;
    }
}

}  // namespace ziqiao::cli
