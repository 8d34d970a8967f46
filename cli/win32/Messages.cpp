#include "cli/Messages.h"

#include <cstring>

// Without gettext the messages are those written in the sources.
namespace ziqiao::cli {

const char* Translated(const char* text) { return text; }

const char* Translated(const char* one, const char* many, std::uint64_t n) {
    return n == 1 ? one : many;
}

void BindMessageCatalogue(const ByteString& /*programPath*/) {}

// The C runtime keeps the text of each thread apart.
ByteString SystemCause(int err) { return std::strerror(err); }

}  // namespace ziqiao::cli
