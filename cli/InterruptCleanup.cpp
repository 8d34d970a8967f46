#include "InterruptCleanup.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace ziqiao::cli {
namespace {

// Read by the handler, so plain storage: no allocation, no locks.
char g_path[PATH_MAX];
volatile std::sig_atomic_t g_pending = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemovePendingAndDie(int signal) {
    if (g_pending != 0) ::unlink(g_path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void InstallInterruptCleanup() {
    for (const int signal : kSignals) {
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

void SetPendingTemporary(const char* path) {
    g_pending = 0;
    if (path == nullptr || std::strlen(path) >= sizeof g_path) return;
    std::strcpy(g_path, path);
    g_pending = 1;
}

}  // namespace ziqiao::cli
