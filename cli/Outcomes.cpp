/*
 * Routes a run's messages and records to their descriptors and settles its exit status. Say lets a
 * watcher on the calling thread keep the last line of words, then either appends to that thread's
 * collecting text or writes, splitting records from words. Collected text is written once it is
 * passed to Say on a thread that is not collecting. Note and failed record writes set flags that
 * Finish turns into the status, so Finish must come after them.
 */
#include "cli/Outcomes.h"

#include <cerrno>
#include <string>
#include <utility>

#include "cli/Messages.h"
#include "cli/QuotedName.h"
#include "cli/Records.h"
#include "platform/FileReplacement.h"
#include "platform/WriteAll.h"

namespace ziqiao::cli {
namespace {
// Null while no guard is in force. Per thread, so a guard leaves what other threads say alone.
thread_local ByteString* t_collected = nullptr;
thread_local ByteString* t_watched = nullptr;

// The last line of words in `text`, without the program's name.
void Watch(const ByteString& text) {
    std::string_view rest(text);
    while (!rest.empty()) {
        if (rest.back() == '\n') rest.remove_suffix(1);
        const std::size_t start = rest.rfind('\n');
        std::string_view line = start == std::string_view::npos ? rest : rest.substr(start + 1);
        // Keeps the line feed before the line just taken, for the next round to strip: "a\n\n"
        // gives an empty line, then "a". If no line qualifies, the watched text keeps what it
        // held.
        rest = start == std::string_view::npos ? std::string_view() : rest.substr(0, start + 1);
        if (line.empty() || line.front() == kRecordMark) continue;
        const ByteString prefix = ByteString(kProgram) + ": ";
        if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
        *t_watched = ByteString(line);
        return;
    }
}
}  // namespace

Outcomes::Outcomes(const SystemCalls& calls, int err, bool showProgress)
    : m_calls(calls), m_err(err), m_progress(calls, err, showProgress) {}

// Guards nest by restoring the pointer they found, so they must go in reverse order, on the thread
// that made them, and before `text` does.
Outcomes::Collecting::Collecting(ByteString& text) : m_previous(t_collected) {
    t_collected = &text;
}

Outcomes::Collecting::~Collecting() { t_collected = m_previous; }

Outcomes::Watching::Watching(ByteString& line) : m_previous(t_watched) { t_watched = &line; }

Outcomes::Watching::~Watching() { t_watched = m_previous; }

void Outcomes::SetRecords(int fd, ByteString name) {
    m_recordFd = fd;
    m_recordName = std::move(name);
}

void Outcomes::Say(const ByteString& text) {
    // Comes before the return for collecting, so a message held back still reaches the watcher.
    if (t_watched != nullptr) Watch(text);
    if (t_collected != nullptr) {
        *t_collected += text;
        return;
    }
    if (text.empty()) return;
    m_progress.Clear();
    if (!Records()) return Write(text);
    // Each record is written on its own, as soon as its turn comes.
    ByteString words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // One past the line feed, or the end of the text without one: a line holds at least one
        // byte, so front() is valid.
        end = end == ByteString::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        at = end;
        if (line.front() != kRecordMark) {
            if (m_recordFd != m_err) {
                words += line;
                continue;
            }
            std::string_view shown = line;
            if (shown.back() == '\n') shown.remove_suffix(1);
            WriteRecord(MessageRecord(shown));
            continue;
        }
        // Words gathered so far go out ahead of the record that follows them; the exchange empties
        // `words` so that they are not written twice.
        Write(std::exchange(words, {}));
        WriteRecord(line.substr(1));
    }
    Write(words);
}

void Outcomes::Write(const ByteString& text) {
    if (text.empty()) return;
    // The result is dropped: a failure here has nowhere left to be told.
    [[maybe_unused]] const ssize_t n = m_calls.write(m_err, text.data(), text.size());
}

void Outcomes::WriteRecord(std::string_view record) {
    if (m_recordsBroken) return;
    const int err =
        WriteAll(m_recordFd, {reinterpret_cast<const unsigned char*>(record.data()), record.size()},
                 m_calls.write);
    if (err == 0) return;
    // Said once, in words: a run whose outcomes cannot be written failed.
    m_recordsBroken = true;
    m_failed = true;
    // Where records share the message descriptor, that descriptor has just failed, so nothing more
    // is tried on it.
    if (m_recordFd != m_err) Write(FileLine(m_recordName, _("cannot write"), err));
}

ByteString Outcomes::FileLine(const ByteString& name, const ByteString& what, int err) {
    ByteString line = ByteString(kProgram) + ": " + QuotedName(name) + ": " + what;
    if (err != 0) line += ": " + SystemCause(err);
    return line + "\n";
}

const char* Outcomes::WhatFailed(const CFileException& e, Doing doing) {
    // A hold that another run has: the system's "try again" says nothing.
    if (e.m_lOsError == EWOULDBLOCK) return _("in use by another program");
    if (e.m_lOsError == kTargetChanged) return _("changed while it was converted; left as it is");
    switch (doing) {
        case Doing::Open:
            return _("cannot open");
        case Doing::Place:
            return _("cannot put in place");
        case Doing::Write:
            break;
    }
    if (e.m_lOsError == ENOENT && e.m_cause == CFileException::badPath)
        return _("no folder to write it in");
    return _("cannot write");
}

void Outcomes::SayFileError(const CFileException& e, Doing doing) {
    // These two wordings already give the cause; 0 keeps FileLine from adding the system's.
    const bool causeSaid = e.m_lOsError == EWOULDBLOCK || e.m_lOsError == kTargetChanged;
    Say(FileLine(e.m_strFileName, WhatFailed(e, doing), causeSaid ? 0 : e.m_lOsError));
    if (e.m_strFileName == kStandardOutput) m_outputBroken = true;
}

void Outcomes::Note(int status) {
    if (status == kFileFailed) m_failed = true;
    if (status == kSuspicious) m_refused = true;
    if (status == kCharactersLost) m_lost = true;
}

int Outcomes::Finish() {
    // Read once, so the plural form and the number agree. Said before the flags are tested,
    // because writing this line as a record can itself fail and set m_failed.
    if (const std::uint64_t skipped = m_skipped; skipped > 0)
        Say(ByteString(kProgram) + ": " +
            Format(_("%s file skipped", "%s files skipped", skipped), std::to_string(skipped)) +
            "\n");
    if (m_failed) return kFileFailed;
    if (m_refused) return kSuspicious;
    return m_lost ? kCharactersLost : kSuccess;
}

}  // namespace ziqiao::cli
