#pragma once

#include <span>

#include "platform/ByteString.h"
#include "platform/SystemCalls.h"

namespace ziqiao::cli {

// The platform's seam, under the name the command line has always used.
using ziqiao::SystemCalls;

// The process's three streams, as descriptors.
struct CliStreams {
    int in = 0;
    int out = 1;
    int err = 2;
    bool errIsTerminal = false;  // whether a progress line may be drawn
};

// Exit statuses.
enum CliStatus : int {
    kSuccess = 0,
    kFileFailed = 1,
    kUsage = 2,
    kCharactersLost = 3,  // under --strict
    kSuspicious = 4,
};

// The whole program: `args` are the arguments after the program name.
int RunCli(std::span<const ByteString> args, const CliStreams& streams,
           const SystemCalls& calls = SystemCalls::Real());

}  // namespace ziqiao::cli
