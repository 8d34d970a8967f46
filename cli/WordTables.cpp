/*
 * Picks one of two built-in word tables by direction: RulesOf(direction).direction is the array
 * index, so both arrays must keep to-traditional first and to-simplified second.
 */
#include "cli/WordTables.h"

#include "convert/Direction.h"

namespace ziqiao::cli {
namespace {
#include "cli/words/WordTables.inc"
}  // namespace

std::span<const std::uint16_t> WordsOf(ConversionDirection direction) {
    const std::span<const std::uint16_t> words[] = {kToTraditionalWords, kToSimplifiedWords};
    return words[RulesOf(direction).direction];
}

std::span<const char32_t> ScalarWordsOf(ConversionDirection direction) {
    const std::span<const char32_t> words[] = {kToTraditionalScalars, kToSimplifiedScalars};
    return words[RulesOf(direction).direction];
}

}  // namespace ziqiao::cli
