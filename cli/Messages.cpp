#include "cli/Messages.h"

#include <cstring>

#include "platform/FileAttributes.h"

namespace ziqiao::cli {

void BindMessageCatalogue(const ByteString& programPath) {
    const ByteString locale = FolderOf(programPath) + "/" + ZIQIAO_DATA_FROM_BIN + "/locale";
    ::bindtextdomain(kTextDomain, locale.c_str());
}

ByteString Format(const char* text, std::initializer_list<ByteString> values) {
    ByteString line = text;
    std::size_t from = 0;
    for (const ByteString& value : values) {
        const auto at = line.find("%s", from);
        if (at == ByteString::npos) break;
        line.replace(at, 2, value);
        from = at + value.size();
    }
    return line;
}

ByteString SystemCause(int err) {
    char buffer[256];
    // The GNU strerror_r: the text may or may not be in the buffer.
    return ::strerror_r(err, buffer, sizeof buffer);
}

}  // namespace ziqiao::cli
