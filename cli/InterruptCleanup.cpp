#include "cli/InterruptCleanup.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace ziqiao::cli {
namespace {

// Read by the handler, so plain storage: no allocation, no locks. The
// paths lie end to end in one small arena, given back once none is pending;
// a slot is marked pending only once its path is whole.
constexpr std::size_t kArena = 64 * 1024;
char g_arena[kArena];
std::size_t g_used = 0;
struct Slot {
    std::size_t at = 0;
    volatile std::sig_atomic_t pending = 0;
};
Slot g_slots[kMaxPendingTemporaries];
std::mutex g_slotsLock;  // between the threads that add and remove; never in the handler

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

extern "C" void RemovePendingAndDie(int signal) {
    for (const Slot& slot : g_slots) {
        if (slot.pending == 0) continue;
        // Its place and path are read only after the flag that says they are whole.
        std::atomic_signal_fence(std::memory_order_acquire);
        ::unlink(g_arena + slot.at);
    }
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
    if (path == nullptr) return;
    const std::lock_guard lock(g_slotsLock);
    const std::size_t size = std::strlen(path) + 1;
    if (size > kArena - g_used) return;
    for (Slot& slot : g_slots) {
        if (slot.pending != 0) continue;
        slot.at = g_used;
        std::memcpy(g_arena + g_used, path, size);
        g_used += size;
        // The flag is a volatile store, the path plain bytes: without the
        // fence the compiler may raise the flag before the path is whole.
        std::atomic_signal_fence(std::memory_order_release);
        slot.pending = 1;
        return;
    }
}

void RemovePendingTemporary(const char* path) {
    if (path == nullptr) return;
    const std::lock_guard lock(g_slotsLock);
    bool found = false, any = false;
    for (Slot& slot : g_slots) {
        if (slot.pending == 0) continue;
        if (!found && std::strcmp(g_arena + slot.at, path) == 0) {
            slot.pending = 0;
            found = true;
        } else {
            any = true;
        }
    }
    if (!any) g_used = 0;
}

std::size_t PendingTemporaryRoom() {
    const std::lock_guard lock(g_slotsLock);
    std::size_t free = 0;
    for (const Slot& slot : g_slots) free += slot.pending == 0 ? 1u : 0u;
    return free == 0 ? 0 : kArena - g_used;
}

}  // namespace ziqiao::cli
