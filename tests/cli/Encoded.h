#pragma once

#include <iconv.h>

#include <stdexcept>

#include "platform/ByteString.h"

namespace ziqiao::cli::test {

// UTF-8 text in another character set, through glibc's iconv: cases can be
// written as the characters they are.
inline ByteString Encoded(const ByteString& utf8, const char* set) {
    const iconv_t cd = ::iconv_open(set, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv for the set");
    ByteString in = utf8, out(4 * utf8.size() + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not in the set: " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace ziqiao::cli::test
