/*
 * Checks a packed word list once, then rewrites text by longest match against it. The constructor
 * sends one-to-one entries to a character table and the others to a word array indexed by a trie.
 * Conversion asks the trie first and falls back to the character table, then to the value itself.
 * Output and source indices grow in step, one index for each value appended.
 */
#include "convert/WordStage.h"

#include <algorithm>
#include <stdexcept>

namespace ziqiao {
namespace {

[[noreturn]] void Malformed(const char* why) {
    throw std::invalid_argument(std::string("word list: ") + why);
}

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

// The list is kept as a view and outputs are read from it during conversion, so the caller's
// storage must outlive the stage.
WordStage::WordStage(std::span<const char32_t> words) : m_list(words) {
    std::span<const char32_t> previous;
    for (std::size_t i = 0; i < words.size();) {
        // A header of 0x00030002 means two source values and three output values; 0x00000002 means
        // two of each.
        const std::size_t n = words[i] & 0xFFFF;
        const std::size_t m = words[i] >> 16 != 0 ? words[i] >> 16 : n;
        if (n == 0 || words.size() - i - 1 < n + m) Malformed("a word is cut short");
        const auto key = words.subspan(i + 1, n);
        const auto value = words.subspan(i + 1 + n, m);
        if (!std::all_of(key.begin(), key.end(), IsScalar) ||
            !std::all_of(value.begin(), value.end(), IsScalar))
            Malformed("a value is no Unicode scalar value");
        // The comparison is strict, so a repeated key is rejected too.
        if (!std::lexicographical_compare(previous.begin(), previous.end(), key.begin(), key.end()))
            Malformed("the words are not sorted");
        previous = key;
        // A single value with a longer output goes to the words, since the character table holds
        // one value per entry.
        if (n == 1 && m == 1) {
            m_char.Set(key[0], value[0]);
        } else {
            m_words.push_back({static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(n),
                               static_cast<std::uint32_t>(m)});
            m_longest = std::max(m_longest, n);
        }
        i += 1 + n + m;
    }
    m_trie = WordTrie<char32_t>(m_words.size(), [&](std::size_t w) {
        return words.subspan(m_words[w].at, m_words[w].length);
    });
}

std::size_t WordStage::Convert(std::u32string_view in, bool end, std::u32string& out,
                               std::vector<std::uint32_t>& from) {
    return Convert(in, end, out, from, nullptr);
}

std::size_t WordStage::Convert(std::u32string_view in, bool end, std::u32string& out,
                               std::vector<std::uint32_t>& from,
                               std::vector<Reshaped>* reshaped) const {
    using Trie = WordTrie<char32_t>;
    std::size_t i = 0;
    while (i < in.size()) {
        const char32_t c = in[i];
        if (m_trie.Begins(c)) {
            const char32_t* p = in.data() + i;
            const Trie::Match match =
                m_trie.Longest(in.size() - i, [p](std::size_t d) { return p[d]; });
            // Even a shorter word already matched waits here; the caller must pass the values from
            // `i` again with what follows.
            if (match.waiting && !end) break;  // the word may go on in the next piece
            if (match.word != Trie::kNone) {
                const Word& word = m_words[match.word];
                const auto value = m_list.subspan(word.at + word.length, word.output);
                if (reshaped != nullptr && word.output != word.length)
                    reshaped->push_back({out.size(), value.size(), i, word.length});
                out.append(value.begin(), value.end());
                // Two source values at 5 with three outputs give 5, 6, 6.
                for (std::size_t k = 0; k < word.output; ++k)
                    from.push_back(
                        static_cast<std::uint32_t>(i + std::min<std::size_t>(k, word.length - 1)));
                i += word.length;
                continue;
            }
        }
        const char32_t ch = m_char.Get(c);
        out.push_back(ch != kNoChar ? ch : c);
        from.push_back(static_cast<std::uint32_t>(i));
        ++i;
    }
    return i;
}

}  // namespace ziqiao
