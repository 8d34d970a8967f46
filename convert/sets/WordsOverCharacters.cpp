/*
 * Converts by words, then repairs what the output set cannot write by converting its source
 * characters again one by one. The word stage appends to out and from, one source index for each
 * value, and also reports the stretches whose length changed. Those are repaired first, since they
 * move later values; the values left are then checked singly. Both vectors must stay in step
 * throughout, because the second pass finds each source through from.
 */
#include "convert/sets/WordsOverCharacters.h"

#include <algorithm>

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
    const std::size_t first = out.size(), firstFrom = from.size();
    std::vector<WordStage::Reshaped> reshaped;
    const std::size_t consumed = m_words.Convert(in, end, out, from, &reshaped);
    if (m_holdsAll) return consumed;  // Unicode writes every value
    const auto holds = [&](char32_t c) { return m_output->Holds(c); };
    std::u32string one;
    std::vector<std::uint32_t> oneFrom;
    // A word of another length stands whole or not at all: where the output
    // set cannot write all of it, its source goes character by character.
    // From the last, so that the places of those before stay.
    for (auto r = reshaped.rbegin(); r != reshaped.rend(); ++r) {
        const auto at = static_cast<std::ptrdiff_t>(r->out);
        if (std::all_of(out.begin() + at, out.begin() + at + static_cast<std::ptrdiff_t>(r->length),
                        holds))
            continue;
        one.clear();
        oneFrom.clear();
        // The piece is complete in itself, so it is converted as ended and nothing of it is held
        // back.
        m_chars.Convert(in.substr(r->source, r->sourceLength), true, one, oneFrom);
        // The indices count from the start of the piece; for a word at source 5, 0 and 1 become 5
        // and 6.
        for (std::uint32_t& f : oneFrom) f += static_cast<std::uint32_t>(r->source);
        out.replace(r->out, r->length, one);
        // r->out counts from the start of out, which may hold earlier text, so it is rebased: with
        // first 10, firstFrom 4 and r->out 12, the entry is 6.
        const auto fromAt = from.begin() + static_cast<std::ptrdiff_t>(firstFrom + r->out - first);
        from.erase(fromAt, fromAt + static_cast<std::ptrdiff_t>(r->length));
        // The position is worked out anew because erase has invalidated fromAt.
        from.insert(from.begin() + static_cast<std::ptrdiff_t>(firstFrom + r->out - first),
                    oneFrom.begin(), oneFrom.end());
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        if (holds(out[i])) continue;
        one.clear();
        oneFrom.clear();
        const char32_t source = in[from[firstFrom + i - first]];
        m_chars.Convert(std::u32string_view(&source, 1), true, one, oneFrom);
        // Only a single writable value is taken, so the length and from stay as they are;
        // otherwise the word's value remains.
        if (one.size() == 1 && holds(one[0])) out[i] = one[0];
    }
    return consumed;
}

}  // namespace ziqiao
