#pragma once

#include <cstdint>

// The global operator new of this test program is replaced so that one
// allocation can fail on cue: a large request that the system refuses while
// smaller ones around it still succeed. Disarmed, it is plain malloc.
namespace ziqiao::testing::allocation {

// Counts the allocations from now on; the `n`-th of them (from 1) throws
// std::bad_alloc, or returns null for the nothrow forms. 0 only counts.
void FailNth(std::int64_t n);
// Every allocation from now on fails.
void FailAll();
// Back to plain malloc; returns the number of allocations asked for while armed.
std::int64_t Disarm();

}  // namespace ziqiao::testing::allocation
