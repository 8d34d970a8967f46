#include "platform/Resources.h"

// The platform's resource calls, over the resources linked in as data.
namespace ziqiao {

HRSRC FindResourceA(HINSTANCE module, const char* name, unsigned type) {
    if (module == nullptr || name == nullptr) return nullptr;
    return module->Find(name, type);
}

HGLOBAL LoadResource(HINSTANCE module, HRSRC info) {
    if (module == nullptr) return nullptr;
    return info;
}

const void* LockResource(HGLOBAL loaded) { return loaded != nullptr ? loaded->data : nullptr; }

}  // namespace ziqiao
