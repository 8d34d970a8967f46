#include "platform/Resources.h"

namespace ziqiao {

const Resource* ResourceModule::Find(std::string_view name, unsigned type) const {
    for (const Resource& r : m_resources)
        if (r.type == type && r.name == name) return &r;
    return nullptr;
}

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
