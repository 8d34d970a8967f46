#include "cli/WordTables.h"

namespace ziqiao::cli {
namespace {
#include "cli/words/WordTables.inc"
}  // namespace

std::span<const std::uint16_t> WordsOf(ConversionDirection direction) {
    if (direction == ToSimplified) return kToSimplifiedWords;
    return kToTraditionalWords;
}

}  // namespace ziqiao::cli
