#pragma once

#include <type_traits>

namespace ziqiao {

// Installs a service for as long as it lives, then puts back the one it
// replaced. `Install` is a service's setter (SetMessageBoxService and the
// like), which returns the previous service. As the last member of the
// service itself, it installs the object once the rest is built and takes
// it out before the rest goes.
template <auto Install>
class ScopedService {
public:
    using Service = std::remove_pointer_t<decltype(Install(nullptr))>;

    explicit ScopedService(Service* service) : m_previous(Install(service)) {}
    ~ScopedService() { Install(m_previous); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Service* m_previous;
};

}  // namespace ziqiao
