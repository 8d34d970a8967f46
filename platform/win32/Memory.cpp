#include "platform/Memory.h"

#include <windows.h>

namespace ziqiao {

// Large pages on Windows need a privilege the user seldom has, and only
// memory allocated as such can have them: there is no hint to give.
void PreferHugePages(void* /*data*/, std::size_t /*size*/) {}
void PreferHugePagesForMapping(void* /*data*/, std::size_t /*size*/) {}

std::uint64_t PhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace ziqiao
