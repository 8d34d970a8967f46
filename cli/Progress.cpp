/*
 * Draws one status line in place through the write call it is given: a carriage return returns to
 * the line's start, and an erase code removes what a longer earlier line left. Begin stores the
 * name and size that later Updates print, and Clear wipes the line and lets the next Update draw
 * without the redraw wait.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/Messages.h"

namespace ziqiao::cli {
namespace {
constexpr auto kQuiet = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(250);
constexpr double kMega = 1024.0 * 1024.0;
}  // namespace

Progress::Progress(const SystemCalls& calls, int fd, bool terminal)
    : m_calls(calls), m_fd(fd), m_terminal(terminal), m_start(calls.now()), m_drawn(m_start) {}

void Progress::Begin(const ByteString& name, std::int64_t size) {
    m_name = name;
    m_size = size;
}

void Progress::Update(std::uint64_t total) {
    if (!m_terminal) return;
    const auto now = m_calls.now();
    // The quiet second runs from construction, not from Begin, so a later input can show at its
    // first Update.
    if (now - m_start < kQuiet || (m_shown && now - m_drawn < kRedraw)) return;
    char text[128];
    const double done = static_cast<double>(total) / kMega;
    // A size of 0 or -1 takes the short form, which also keeps zero out of the division; 50 of 200
    // MiB gives 25%.
    if (m_size > 0) {
        const double size = static_cast<double>(m_size) / kMega;
        std::snprintf(text, sizeof text, _(": %.0f of %.0f MiB (%.0f%%)"), done, size,
                      100.0 * done / size);
    } else {
        std::snprintf(text, sizeof text, _(": %.0f MiB"), done);
    }
    const ByteString line = "\rziqiao-cli: " + m_name + text + "\x1b[K";
    [[maybe_unused]] const ssize_t n = m_calls.write(m_fd, line.data(), line.size());
    m_shown = true;
    m_drawn = now;
}

void Progress::Clear() {
    if (!m_shown) return;
    static constexpr char kErase[] = "\r\x1b[K";
    [[maybe_unused]] const ssize_t n = m_calls.write(m_fd, kErase, sizeof kErase - 1);
    m_shown = false;
}

}  // namespace ziqiao::cli
