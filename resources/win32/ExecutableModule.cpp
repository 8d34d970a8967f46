#include "resources/LinkedTables.h"

namespace ziqiao {

// The tables are resources of the executable itself (resources/Tables.rc).
HINSTANCE ExecutableModule() { return GetModuleHandleW(nullptr); }

}  // namespace ziqiao
