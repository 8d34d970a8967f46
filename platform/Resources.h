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

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable
#endif
#include <windows.h>  // HINSTANCE, HRSRC, HGLOBAL, RT_RCDATA and the three calls

#else

// The platform's resource calls over a ResourceModule, under the platform's
// names: ours are ziqiao::FindResourceA and so on, and the framework's
// spelling without the namespace refers to them.
namespace ziqiao {

using HINSTANCE = const ResourceModule*;
using HRSRC = const Resource*;
using HGLOBAL = const Resource*;

inline constexpr unsigned RT_RCDATA = 10;

// Each gives null when given null, so a chain of the three yields null for
// a resource that is missing at any step.
HRSRC FindResourceA(HINSTANCE module, const char* name, unsigned type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC info);
const void* LockResource(HGLOBAL loaded);

}  // namespace ziqiao

using ziqiao::HGLOBAL;
using ziqiao::HINSTANCE;
using ziqiao::HRSRC;
using ziqiao::RT_RCDATA;

using ziqiao::FindResourceA;
using ziqiao::LoadResource;
using ziqiao::LockResource;

#endif
