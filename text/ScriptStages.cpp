/*
 * Picks the source and target sets of a conversion, then builds the stage that changes the script
 * between them. The choice depends on the arguments alone, and an explicit set wins over the
 * direction's default.
 */
#include "text/ScriptStages.h"

#include "convert/sets/CharacterStage.h"
#include "convert/sets/WordsOverCharacters.h"
#include "text/WordTables.h"

namespace ziqiao {

std::unique_ptr<ScriptStage> MakeScriptStage(ConversionDirection direction, bool words, SetId from,
                                             SetId to, ConversionTable table,
                                             std::span<const char32_t> list) {
    if (IsUnicode(from) || IsUnicode(to)) table = nullptr;
    if (words)
        return std::make_unique<WordsOverCharacters>(list.empty() ? ScalarWordsOf(direction) : list,
                                                     direction, to, table);
    // The encoder is destroyed on return, so the stage can use it only while being constructed.
    const std::unique_ptr<Encoder> output = MakeEncoder(to);
    return std::make_unique<CharacterStage>(direction, *output, table);
}

ChosenSets ChooseSets(bool script, ConversionDirection direction, std::optional<SetId> from,
                      bool fromAuto, std::optional<SetId> to) {
    const bool simplified = direction == ToSimplified;
    ChosenSets sets{from.value_or(simplified ? SetId::Big5 : SetId::Gb2312), SetId::Gb2312, true};
    // A detected Unicode source does not set the target: with `fromAuto` and ToSimplified, it
    // still yields Gb2312.
    if (to)
        sets.to = *to;
    else if (from && IsUnicode(*from) && !fromAuto)
        sets.to = *from;
    else
        sets.to = simplified ? SetId::Gb2312 : SetId::Big5;
    // Direction matters too: Big5 to Gb2312 under ToTraditional is no window pair, nor is any pair
    // without `script`.
    const bool windowPair = script && sets.from == (simplified ? SetId::Big5 : SetId::Gb2312) &&
                            sets.to == (simplified ? SetId::Gb2312 : SetId::Big5);
    sets.throughUnicode = !windowPair || fromAuto;
    return sets;
}

}  // namespace ziqiao
