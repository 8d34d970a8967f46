/*
 * Replaces the global operator new and delete with forms over malloc and free that can be told to
 * fail. Each new defined here asks Refuse, which while armed counts the request and decides on it.
 * FailNth and FailAll start a count from zero, and Disarm ends it and returns it.
 */
#include "tests/fault/AllocationFaults.h"

#include <cstdlib>
#include <new>

namespace ziqiao::testing::allocation {
namespace {
// Plain globals: the tests that arm them are single-threaded, and the
// replaced operators must not allocate to reach their state.
bool g_armed = false;
bool g_failAll = false;
std::int64_t g_failAt = 0;
std::int64_t g_count = 0;

// Whether this allocation is the one that fails.
bool Refuse() {
    if (!g_armed) return false;
    ++g_count;
    // With g_failAt 3, requests 1 and 2 pass, 3 fails and 4 passes again. The count is at least 1
    // here, so a g_failAt of 0 matches nothing.
    return g_failAll || g_count == g_failAt;
}

void* Allocate(std::size_t size) {
    if (Refuse()) throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure; one byte avoids that.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
    if (Refuse()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void FailNth(std::int64_t n) {
    g_count = 0;
    g_failAt = n;
    g_failAll = false;
    g_armed = true;
}

void FailAll() {
    g_count = 0;
    g_failAt = 0;
    g_failAll = true;
    g_armed = true;
}

std::int64_t Disarm() {
    g_armed = false;
    g_failAll = false;
    return g_count;
}

}  // namespace ziqiao::testing::allocation

using ziqiao::testing::allocation::Allocate;
using ziqiao::testing::allocation::AllocateNoThrow;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
