#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "platform/ByteString.h"
#include "platform/RunProgress.h"

namespace ziqiao {

struct ProgressBoxTexts {
    ByteString caption;
    ByteString text;
    ByteString cancel;
};

// How long a run goes before its progress box shows.
inline constexpr unsigned kProgressDelayMs = 500;

// Runs `work` on a thread of its own while the window's events go on, and
// returns once it has ended; a failure that left it is thrown here. After
// the delay a box over the running window shows the part done and a cancel
// button that asks `progress` to stop (closing the box does too). Nothing
// is disabled meanwhile: the caller refuses what must wait for the run.
// Each window backend has its own.
void RunInBackground(const std::function<void()>& work, RunProgress& progress,
                     const ProgressBoxTexts& texts);

// The thread that runs `work` for RunInBackground: a failure that leaves it
// lands in `failure`, then `ended` is set and `wake` called, on that thread.
std::thread StartRun(const std::function<void()>& work, std::exception_ptr& failure,
                     std::atomic<bool>& ended, std::function<void()> wake);

}  // namespace ziqiao
