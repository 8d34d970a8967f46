#include "cli/Messages.h"

#include <libintl.h>

#include <cstring>

#include "platform/FileAttributes.h"

namespace ziqiao::cli {

const char* Translated(const char* text) { return ::dgettext(kTextDomain, text); }

const char* Translated(const char* one, const char* many, std::uint64_t n) {
    return ::dngettext(kTextDomain, one, many, static_cast<unsigned long>(n));
}

void BindMessageCatalogue(const ByteString& programPath) {
    const ByteString locale = FolderOf(programPath) + "/" + ZIQIAO_DATA_FROM_BIN + "/locale";
    ::bindtextdomain(kTextDomain, locale.c_str());
}

ByteString SystemCause(int err) {
    char buffer[256];
    // The GNU strerror_r: the text may or may not be in the buffer.
    return ::strerror_r(err, buffer, sizeof buffer);
}

}  // namespace ziqiao::cli
