#include "InterruptCleanup.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace ziqiao::cli {
namespace {

// Read by the handler, so plain storage: no allocation, no locks. A slot
// is marked pending only once its path is whole.
char g_paths[kMaxPendingTemporaries][PATH_MAX];
volatile std::sig_atomic_t g_pending[kMaxPendingTemporaries] = {};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

extern "C" void RemovePendingAndDie(int signal) {
    for (int i = 0; i < kMaxPendingTemporaries; ++i)
        if (g_pending[i] != 0) ::unlink(g_paths[i]);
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
    for (const int signal : kSignals) {
        if (Ignored(signal)) continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
    if (!Ignored(SIGXFSZ)) {
        struct sigaction action {};
        action.sa_handler = LetTheWriteFail;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGXFSZ, &action, nullptr);
    }
}

void AddPendingTemporary(const char* path) {
    if (path == nullptr || std::strlen(path) >= PATH_MAX) return;
    for (int i = 0; i < kMaxPendingTemporaries; ++i) {
        if (g_pending[i] != 0) continue;
        std::strcpy(g_paths[i], path);
        g_pending[i] = 1;
        return;
    }
}

void RemovePendingTemporary(const char* path) {
    if (path == nullptr) return;
    for (int i = 0; i < kMaxPendingTemporaries; ++i) {
        if (g_pending[i] != 0 && std::strcmp(g_paths[i], path) == 0) {
            g_pending[i] = 0;
            return;
        }
    }
}

}  // namespace ziqiao::cli
