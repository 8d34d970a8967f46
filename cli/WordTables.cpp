#include "WordTables.h"

namespace ziqiao::cli {
namespace {
#include "WordTables.inc"
}  // namespace

std::span<const std::uint16_t> WordsOf(ConversionDirection direction) {
    if (direction == ToSimplified) return kToSimplifiedWords;
    return kToTraditionalWords;
}

}  // namespace ziqiao::cli
