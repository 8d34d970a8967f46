/*
 * Finds a resource by exact type and name in a linear scan; the first match wins.
 */
#include "platform/Resources.h"

namespace ziqiao {

const Resource* ResourceModule::Find(std::string_view name, unsigned type) const {
    for (const Resource& r : m_resources)
        if (r.type == type && r.name == name) return &r;
    return nullptr;
}

}  // namespace ziqiao
