/*
 * Gives the byte length of the character at `at` in the locale's encoding, or 0 where it is
 * malformed, cut off, null or unprintable.
 */
#include "cli/Terminal.h"

#include <cwchar>
#include <cwctype>

namespace ziqiao::cli {

std::size_t PrintableAt(const ByteString& s, std::size_t at) {
    std::mbstate_t state{};
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, s.data() + at, s.size() - at, &state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 0;
    return std::iswprint(static_cast<wint_t>(c)) != 0 ? n : 0;
}

}  // namespace ziqiao::cli
