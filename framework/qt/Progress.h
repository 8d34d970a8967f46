#pragma once

#include <functional>

#include "platform/ByteString.h"
#include "platform/RunProgress.h"

namespace ziqiao {

struct ProgressBoxTexts {
    ByteString caption;
    ByteString text;
    ByteString cancel;
};

// How long a run goes before its progress box shows.
inline constexpr int kProgressDelayMs = 500;

// Runs `work` on a thread of its own while the window's events go on, and
// returns once it has ended; a failure that left it is thrown here. After
// the delay a box over the running window shows the part done and a cancel
// button that asks `progress` to stop (closing the box does too). Nothing
// is disabled meanwhile: the caller refuses what must wait for the run.
void RunInBackground(const std::function<void()>& work, RunProgress& progress,
                     const ProgressBoxTexts& texts);

}  // namespace ziqiao
