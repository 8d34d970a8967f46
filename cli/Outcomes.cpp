#include "cli/Outcomes.h"

#include <cerrno>
#include <string>

#include "cli/Messages.h"
#include "cli/QuotedName.h"
#include "platform/FileReplacement.h"

namespace ziqiao::cli {
namespace {
thread_local ByteString* t_collected = nullptr;
}  // namespace

Outcomes::Outcomes(const SystemCalls& calls, int err, bool showProgress)
    : m_calls(calls), m_err(err), m_progress(calls, err, showProgress) {}

Outcomes::Collecting::Collecting(ByteString& text) : m_previous(t_collected) {
    t_collected = &text;
}

Outcomes::Collecting::~Collecting() { t_collected = m_previous; }

void Outcomes::Say(const ByteString& text) {
    if (t_collected != nullptr) {
        *t_collected += text;
        return;
    }
    if (text.empty()) return;
    m_progress.Clear();
    [[maybe_unused]] const ssize_t n = m_calls.write(m_err, text.data(), text.size());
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
    if (const std::uint64_t skipped = m_skipped; skipped > 0)
        Say(ByteString(kProgram) + ": " +
            Format(_("%s file skipped", "%s files skipped", skipped), std::to_string(skipped)) +
            "\n");
    if (m_failed) return kFileFailed;
    if (m_refused) return kSuspicious;
    return m_lost ? kCharactersLost : kSuccess;
}

}  // namespace ziqiao::cli
