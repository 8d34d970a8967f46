/*
 * Turns UTF-8 test text into bytes of a legacy Chinese set and throws std::runtime_error for text
 * that cannot be converted, so that a broken case stops its test. Windows goes through UTF-16 in
 * two calls; elsewhere Encoded hands the work to Recoded.
 */
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#else
#include <iconv.h>
#endif

#include <stdexcept>

#include "platform/ByteString.h"

namespace ziqiao::cli::test {

// UTF-8 text in another character set, through glibc's iconv (on Windows
// the code pages 950 and 936): cases can be written as the characters they are.
#ifdef _WIN32
inline ByteString Encoded(const ByteString& utf8, const char* set) {
    const UINT page = std::strcmp(set, "BIG5") == 0 ? 950 : 936;
    const int size = static_cast<int>(utf8.size());
    // UTF-8 needs at least as many bytes as UTF-16 needs units, so this length suffices: 中 is 3
    // bytes and 1 unit.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), size)));
    ByteString out(2 * wide.size(), '\0');
    BOOL defaulted = FALSE;
    const int n =
        WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            out.data(), static_cast<int>(out.size()), nullptr, &defaulted);
    // Malformed UTF-8 leaves `wide` empty and n at 0, as an empty input does; only the latter may
    // pass.
    if (defaulted || (n == 0 && !utf8.empty())) throw std::runtime_error("not in the set: " + utf8);
    out.resize(static_cast<std::size_t>(n));
    return out;
}
#else
// `text` from one set into another, through glibc's iconv.
inline ByteString Recoded(const ByteString& text, const char* from, const char* to) {
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv for the set");
    ByteString in = text, out(4 * text.size() + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not in the set: " + text);
    // outLeft counts unused bytes: 中 into BIG5 starts with 4 * 3 + 4 = 16, leaves 14 and keeps 2.
    out.resize(out.size() - outLeft);
    return out;
}

inline ByteString Encoded(const ByteString& utf8, const char* set) {
    return Recoded(utf8, "UTF-8", set);
}
#endif

}  // namespace ziqiao::cli::test
