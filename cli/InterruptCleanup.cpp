#include "cli/InterruptCleanup.h"

#include <atomic>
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

}  // namespace

void ForEachPendingTemporary(void (*remove)(const char* path)) {
    for (const Slot& slot : g_slots) {
        if (slot.pending == 0) continue;
        // Its place and path are read only after the flag that says they are whole.
        std::atomic_signal_fence(std::memory_order_acquire);
        remove(g_arena + slot.at);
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
