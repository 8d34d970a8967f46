#pragma once

#include <cstddef>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// The length of the printable character at `at` of `s` in the terminal's
// character set, or 0 when it is a control character or no character of
// that set: the locale's on POSIX, UTF-8 on Windows.
std::size_t PrintableAt(const ByteString& s, std::size_t at);

}  // namespace ziqiao::cli
