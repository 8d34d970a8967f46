#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "convert/sets/CharacterSet.h"
#include "platform/ByteString.h"
#include "text/TextTypes.h"

namespace ziqiao::cli {

// A user's word list (--dict), in OpenCC's text form: a word, a tab, its
// replacement (the first of several, separated by spaces); UTF-8; a line
// that starts with '#' and an empty line say nothing.
struct UserWords {
    std::vector<std::uint16_t> words;  // in WordConverter's form, sorted
    std::vector<char32_t> scalars;     // through Unicode: in WordStage's form, sorted
    ByteString error;                  // "FILE:LINE: ..." where a line is malformed
    std::vector<ByteString> notes;     // "FILE:LINE: ..." for each word left out, and why
};

// Through Unicode, the sets read (none for --from auto) and written.
struct UnicodeSets {
    std::optional<SetId> from;
    SetId to;
};

// `name` is how messages name the file. To traditional the words are
// simplified text in GB2312 and their replacements BIG5; to simplified the
// other way round. Through Unicode (`sets`), the words are text of the set
// read and their replacements of the set written, of any length. A later
// word of the same text replaces an earlier one.
UserWords ReadUserWords(const ByteString& name, std::string_view text,
                        ConversionDirection direction, const UnicodeSets* sets = nullptr);

}  // namespace ziqiao::cli
