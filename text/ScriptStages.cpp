#include "text/ScriptStages.h"

#include "convert/sets/CharacterStage.h"
#include "convert/sets/WordsOverCharacters.h"
#include "text/WordTables.h"

namespace ziqiao {

std::unique_ptr<ScriptStage> MakeScriptStage(ConversionDirection direction, bool words, SetId from,
                                             SetId to, ConversionTable table) {
    if (IsUnicode(from) || IsUnicode(to)) table = nullptr;
    if (words)
        return std::make_unique<WordsOverCharacters>(ScalarWordsOf(direction), direction, to,
                                                     table);
    const std::unique_ptr<Encoder> output = MakeEncoder(to);
    return std::make_unique<CharacterStage>(direction, *output, table);
}

}  // namespace ziqiao
