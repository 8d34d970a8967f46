#pragma once

#include <cstddef>
#include <cstdint>

namespace ziqiao {

// Asks the system to back [data, data + size) with huge pages where it can.
// A whole file's text is touched once, front to back: with 4 KiB pages
// most of a large run is spent faulting pages in. Only a hint; harmless
// where the system has no such pages.
void PreferHugePages(void* data, std::size_t size);

// The same for the whole mapping that holds [data, data + size), partial
// pages at either end included: for a block that realloc may move or grow,
// which it can remap only while the mapping is whole.
void PreferHugePagesForMapping(void* data, std::size_t size);

// The machine's physical memory in bytes; 0 where the system does not say.
std::uint64_t PhysicalMemory();

}  // namespace ziqiao
