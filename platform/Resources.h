#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

// Named read-only resources linked into the program: our stand-in for the
// platform's raw-data resources. A module is the set of one program's
// resources; the bytes stay where the linker put them.
namespace ziqiao {

struct Resource {
    std::string_view name;
    unsigned type;
    const unsigned char* data;
    std::size_t size;
};

class ResourceModule {
public:
    ResourceModule(std::initializer_list<Resource> resources) : m_resources(resources) {}
    explicit ResourceModule(std::vector<Resource> resources) : m_resources(std::move(resources)) {}

    const Resource* Find(std::string_view name, unsigned type) const;
    const std::vector<Resource>& All() const { return m_resources; }

private:
    std::vector<Resource> m_resources;
};

}  // namespace ziqiao

using HINSTANCE = const ziqiao::ResourceModule*;
using HRSRC = const ziqiao::Resource*;
using HGLOBAL = const ziqiao::Resource*;

inline constexpr unsigned RT_RCDATA = 10;

// Each gives null when given null, so a chain of the three yields null for
// a resource that is missing at any step.
HRSRC FindResourceA(HINSTANCE module, const char* name, unsigned type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC info);
const void* LockResource(HGLOBAL loaded);
