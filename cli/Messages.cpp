/*
 * Fills the places of a message from left to right.
 */
#include "cli/Messages.h"

namespace ziqiao::cli {

ByteString Format(const char* text, std::initializer_list<ByteString> values) {
    ByteString line = text;
    std::size_t from = 0;
    for (const ByteString& value : values) {
        const auto at = line.find("%s", from);
        if (at == ByteString::npos) break;
        line.replace(at, 2, value);
        // Goes on past the value, so a "%s" inside a file name stays.
        from = at + value.size();
    }
    return line;
}

}  // namespace ziqiao::cli
