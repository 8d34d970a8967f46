#include "cli/InterruptCleanup.h"

#include <unistd.h>

#include <csignal>
#include <vector>

namespace ziqiao::cli {
namespace {

// Every signal whose default ends the process without a core, and SIGQUIT:
// the real-time ones have no constant numbers.
std::vector<int> TerminatingSignals() {
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT,
                                SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

extern "C" void RemovePendingAndDie(int signal) {
    ForEachPendingTemporary([](const char* path) { ::unlink(path); });
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A write past the file-size limit then fails with EFBIG, and the failure
// takes its usual course: the temporary file goes, the target is named.
extern "C" void LetTheWriteFail(int) {}

bool Ignored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void InstallInterruptCleanup() {
    // What the caller ignores (nohup, a shell's background job) stays ignored.
    const std::vector<int> signals = TerminatingSignals();
    for (const int signal : signals) {
        if (Ignored(signal)) continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (const int other : signals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
    if (!Ignored(SIGXFSZ)) {
        struct sigaction action {};
        action.sa_handler = LetTheWriteFail;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGXFSZ, &action, nullptr);
    }
}

}  // namespace ziqiao::cli
