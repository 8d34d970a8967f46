#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

namespace ziqiao {

// How far a run on a thread of its own has come, and whether the user asked
// it to stop: written by the run, read by the window.
class RunProgress {
public:
    // Thrown by Advance once a stop was asked; the run unwinds and ends.
    struct Stopped {};
    // Called on the run's thread after each step (tests hold the run there).
    using StepHook = std::function<void(const RunProgress&)>;

    explicit RunProgress(StepHook hook = {}) : m_hook(std::move(hook)) {}
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void SetTotal(std::uint64_t total) { m_total = total; }
    void Advance(std::uint64_t n) {
        m_done += n;
        if (m_hook) m_hook(*this);
        if (m_stop) throw Stopped{};
    }
    void Stop() { m_stop = true; }
    bool StopAsked() const { return m_stop; }

    // Done so far, 0 to 1.
    double Fraction() const {
        const std::uint64_t total = m_total;
        if (total == 0) return 0;
        return std::min(1.0, static_cast<double>(m_done) / static_cast<double>(total));
    }

private:
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<bool> m_stop{false};
    StepHook m_hook;
};

}  // namespace ziqiao
