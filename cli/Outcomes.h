#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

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

    // Records of --report-format=json go to `fd` (named `name` for a failure
    // to write there); where that is standard error, each line of words
    // goes as a message record among them.
    void SetRecords(int fd, ByteString name);
    bool Records() const { return m_recordFd >= 0; }

    // Until it goes, the last line of words said on this thread is kept
    // in `line`, without the program's name: the error of a file's record.
    class Watching {
    public:
        explicit Watching(ByteString& line);
        ~Watching();
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;

    private:
        ByteString* m_previous;
    };

    // Text of words, and records (marked, from cli/Records.h), in order.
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
    void Write(const ByteString& text);
    void WriteRecord(std::string_view record);

    const SystemCalls& m_calls;
    int m_err;
    int m_recordFd = -1;
    ByteString m_recordName;
    std::atomic<bool> m_recordsBroken{false};
    Progress m_progress;
    std::atomic<std::uint64_t> m_skipped{0};
    std::atomic<bool> m_failed{false}, m_refused{false}, m_lost{false};
    std::atomic<bool> m_outputBroken{false};
};

}  // namespace ziqiao::cli
