#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// The catalogue of the command line's messages.
inline constexpr const char* kTextDomain = "ziqiao-cli";

// A message of the command line in the user's language; the English text
// as written is its key.
[[gnu::format_arg(1)]] const char* Translated(const char* text);
[[gnu::format_arg(1), gnu::format_arg(2)]] const char* Translated(const char* one, const char* many,
                                                                  std::uint64_t n);
[[gnu::format_arg(1)]] inline const char* _(const char* text) { return Translated(text); }
[[gnu::format_arg(1), gnu::format_arg(2)]] inline const char* _(const char* one, const char* many,
                                                                std::uint64_t n) {
    return Translated(one, many, n);
}

// `text` with each "%s" in turn replaced by one of `values`, which may hold
// any byte.
ByteString Format(const char* text, std::initializer_list<ByteString> values);
inline ByteString Format(const char* text, const ByteString& value) {
    return Format(text, {value});
}

// Finds the catalogues beside the program, installed or in the build tree.
void BindMessageCatalogue(const ByteString& programPath);

// The system's words for an errno value, in the user's language.
ByteString SystemCause(int err);

}  // namespace ziqiao::cli
