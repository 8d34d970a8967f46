#pragma once

#include <cstddef>
#include <cstring>

namespace ziqiao {

// The last `byte` in [data, data + size), or null: glibc's memrchr where
// there is one (it is vectorised), a backward scan elsewhere.
inline const void* LastByte(const void* data, int byte, std::size_t size) {
#if defined(__GLIBC__)
    return ::memrchr(data, byte, size);
#else
    const auto* begin = static_cast<const unsigned char*>(data);
    const auto wanted = static_cast<unsigned char>(byte);
    for (const unsigned char* p = begin + size; p != begin;)
        if (*--p == wanted) return p;
    return nullptr;
#endif
}

}  // namespace ziqiao
