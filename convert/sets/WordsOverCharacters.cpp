#include "convert/sets/WordsOverCharacters.h"

namespace ziqiao {

WordsOverCharacters::WordsOverCharacters(std::span<const char32_t> words,
                                         ConversionDirection direction, SetId output,
                                         ConversionTable table)
    : m_words(words),
      m_output(MakeEncoder(output)),
      m_chars(direction, *m_output, table),
      m_holdsAll(IsUnicode(output)) {}

std::size_t WordsOverCharacters::Convert(std::u32string_view in, bool end, std::u32string& out,
                                         std::vector<std::uint32_t>& from) {
    const std::size_t first = out.size();
    const std::size_t consumed = m_words.Convert(in, end, out, from);
    if (m_holdsAll) return consumed;  // Unicode writes every value
    std::u32string one;
    std::vector<std::uint32_t> oneFrom;
    for (std::size_t i = first; i < out.size(); ++i) {
        if (m_output->Holds(out[i])) continue;
        one.clear();
        oneFrom.clear();
        const char32_t source = in[from[i]];
        m_chars.Convert(std::u32string_view(&source, 1), true, one, oneFrom);
        if (one.size() == 1 && m_output->Holds(one[0])) out[i] = one[0];
    }
    return consumed;
}

}  // namespace ziqiao
