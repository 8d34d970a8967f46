#pragma once

#include <unordered_map>
#include <vector>

#include "convert/ConversionTable.h"
#include "convert/Direction.h"
#include "convert/ScriptStage.h"
#include "convert/sets/CharacterSet.h"

namespace ziqiao {

// Character by character into the other script, by OpenCC's character data:
// of a character's forms, the first the output set holds. Where a code
// table is given, every entry of it that writes a real code is taken first,
// so that the characters of BIG5 and GB2312 convert as the window converts
// them, and only its fillers get OpenCC's forms.
class CharacterStage final : public ScriptStage {
public:
    CharacterStage(ConversionDirection direction, const Encoder& output,
                   ConversionTable table = nullptr);

    std::size_t Convert(std::u32string_view in, bool end, std::u32string& out,
                        std::vector<std::uint32_t>& from) override;
    std::size_t MaxHeld() const override { return 0; }

private:
    std::unordered_map<char32_t, char32_t> m_map;  // only what changes
    std::vector<char32_t> m_bmp;  // the same for the BMP, by value; 0 for unchanged
};

}  // namespace ziqiao
