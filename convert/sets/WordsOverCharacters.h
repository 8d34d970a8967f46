#pragma once

#include <memory>
#include <span>

#include "convert/ConversionTable.h"
#include "convert/Direction.h"
#include "convert/ScriptStage.h"
#include "convert/WordStage.h"
#include "convert/sets/CharacterSet.h"
#include "convert/sets/CharacterStage.h"

namespace ziqiao {

// Words first; then, where the output set cannot write what a word gave,
// the character stage's form of the source value. So converting by words
// never loses a character that converting by characters would have kept
// (OpenCC's standard 爲 becomes BIG5's 為 instead of the filler).
class WordsOverCharacters final : public ScriptStage {
public:
    WordsOverCharacters(std::span<const char32_t> words, ConversionDirection direction,
                        SetId output, ConversionTable table = nullptr);

    std::size_t Convert(std::u32string_view in, bool end, std::u32string& out,
                        std::vector<std::uint32_t>& from) override;
    std::size_t MaxHeld() const override { return m_words.MaxHeld(); }

private:
    WordStage m_words;
    std::unique_ptr<Encoder> m_output;
    CharacterStage m_chars;
    bool m_holdsAll;  // the output set writes every scalar value
};

}  // namespace ziqiao
