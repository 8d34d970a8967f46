#pragma once

#include <cstdint>

#include "platform/ByteString.h"
#include "platform/SystemCalls.h"

namespace ziqiao::cli {

// The progress line on standard error: shown only on a terminal, and only
// once the work has run for a second, then redrawn a few times a second.
class Progress {
public:
    Progress(const SystemCalls& calls, int fd, bool terminal);

    // A new input: its name, and its size or -1 when unknown (a pipe).
    void Begin(const ByteString& name, std::int64_t size);
    // `total` bytes of the current input are done.
    void Update(std::uint64_t total);
    // Takes the line away, so that other text can be written; Update draws
    // it again.
    void Clear();

private:
    const SystemCalls& m_calls;
    int m_fd;
    bool m_terminal;
    SystemCalls::Clock::time_point m_start;
    SystemCalls::Clock::time_point m_drawn;
    bool m_shown = false;
    ByteString m_name;
    std::int64_t m_size = -1;
};

}  // namespace ziqiao::cli
