#pragma once

#include <cstdint>
#include <span>

#include "text/TextTypes.h"

namespace ziqiao::cli {

// OpenCC's words of one direction in BIG5 and GB2312 codes, in the form
// WordConverter reads: to simplified its t2s data, to traditional its s2t.
std::span<const std::uint16_t> WordsOf(ConversionDirection direction);

// The same words in Unicode scalar values, in the form WordStage reads: its
// t2s and s2t, for text of any set.
std::span<const char32_t> ScalarWordsOf(ConversionDirection direction);

}  // namespace ziqiao::cli
