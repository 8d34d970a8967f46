#pragma once

#include <atomic>
#include <cstdint>

#include "cli/CliMain.h"
#include "cli/Progress.h"
#include "platform/ByteString.h"
#include "platform/Exceptions.h"

namespace ziqiao::cli {

inline constexpr const char* kProgram = "ziqiao-cli";
inline const ByteString kStandardInput = "<stdin>";
inline const ByteString kStandardOutput = "<stdout>";

// What the run was doing with a file when it failed, for the message.
enum class Doing { Open, Write, Place };

// What a run says on standard error and the status it ends with. Messages
// said on a thread that collects wait in its text, for the scheduler to
// write in the order of the files.
class Outcomes {
public:
    Outcomes(const SystemCalls& calls, int err, bool showProgress);

    // Until it goes, this thread's messages are appended to `text`.
    class Collecting {
    public:
        explicit Collecting(ByteString& text);
        ~Collecting();
        Collecting(const Collecting&) = delete;
        Collecting& operator=(const Collecting&) = delete;

    private:
        ByteString* m_previous;
    };

    void Say(const ByteString& text);
    // "ziqiao-cli: NAME: WHAT: CAUSE", worded by what the run was doing.
    void SayFileError(const CFileException& e, Doing doing);
    // "ziqiao-cli: NAME: WHAT: CAUSE", the cause in the system's words.
    static ByteString FileLine(const ByteString& name, const ByteString& what, int err);
    static const char* WhatFailed(const CFileException& e, Doing doing);

    // A file's status, from any thread.
    void Note(int status);
    // A file below a folder that was not converted.
    void Skipped() { ++m_skipped; }
    // Once standard output cannot be written, the rest has nowhere to go.
    bool OutputBroken() const { return m_outputBroken; }
    // Says how many files were skipped, and gives the run's status: a
    // failure before a refusal before a loss.
    int Finish();

    // The line of the file converted on the run's own thread.
    Progress& MainProgress() { return m_progress; }

private:
    const SystemCalls& m_calls;
    int m_err;
    Progress m_progress;
    std::atomic<std::uint64_t> m_skipped{0};
    std::atomic<bool> m_failed{false}, m_refused{false}, m_lost{false};
    std::atomic<bool> m_outputBroken{false};
};

}  // namespace ziqiao::cli
