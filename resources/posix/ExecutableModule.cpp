/*
 * Uses the address of the linked-in resource set as the module handle.
 */
#include "resources/LinkedTables.h"
#include "resources/posix/ExecutableResources.h"

namespace ziqiao {

HINSTANCE ExecutableModule() { return &ExecutableResources(); }

}  // namespace ziqiao
