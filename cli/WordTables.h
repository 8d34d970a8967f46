#pragma once

#include <cstdint>
#include <span>

#include "text/TextTypes.h"

namespace ziqiao::cli {

// OpenCC's words of one direction in BIG5 and GB2312 codes, in the form
// WordConverter reads: to simplified its t2s data, to traditional its s2t.
std::span<const std::uint16_t> WordsOf(ConversionDirection direction);

}  // namespace ziqiao::cli
