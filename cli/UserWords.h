#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ByteString.h"
#include "text/TextTypes.h"

namespace ziqiao::cli {

// A user's word list (--dict), in OpenCC's text form: a word, a tab, its
// replacement (the first of several, separated by spaces); UTF-8; a line
// that starts with '#' and an empty line say nothing.
struct UserWords {
    std::vector<std::uint16_t> words;  // in WordConverter's form, sorted
    ByteString error;                  // "FILE:LINE: ..." where a line is malformed
    std::vector<ByteString> notes;     // "FILE:LINE: ..." for each word left out, and why
};

// `name` is how messages name the file. To traditional the words are
// simplified text in GB2312 and their replacements BIG5; to simplified the
// other way round. A later word of the same text replaces an earlier one.
UserWords ReadUserWords(const ByteString& name, std::string_view text,
                        ConversionDirection direction);

}  // namespace ziqiao::cli
