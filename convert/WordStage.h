#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ScriptStage.h"
#include "convert/WordTrie.h"

namespace ziqiao {

// Converts Unicode text by words: at each value, the longest word of the
// list that the text holds there is written in its output form; a value
// that begins no word is written by its character entry, else as it is.
//
// The list is as WordConverter's, in scalar values: each word as its length
// n, n source values and n output values, sorted by the source values; a
// word whose output has another length m begins with n | m << 16 instead,
// then its n source values and m output values. Each output value comes
// from the source value at its own place in its word, the last of a
// shorter word's source taking what is left of a longer output.
class WordStage final : public ScriptStage {
public:
    // Throws std::invalid_argument for a list that is not of that form.
    explicit WordStage(std::span<const char32_t> words);

    std::size_t Convert(std::u32string_view in, bool end, std::u32string& out,
                        std::vector<std::uint32_t>& from) override;
    // A word written with an output of another length.
    struct Reshaped {
        std::size_t out, length;           // its output in `out`
        std::size_t source, sourceLength;  // its source in `in`
    };
    // The same, and each word of another length written is added to `reshaped`.
    std::size_t Convert(std::u32string_view in, bool end, std::u32string& out,
                        std::vector<std::uint32_t>& from, std::vector<Reshaped>* reshaped) const;
    std::size_t MaxHeld() const override { return m_longest - 1; }

private:
    struct Word {
        std::uint32_t at;  // of its first source value in m_list
        std::uint32_t length;
        std::uint32_t output;  // the length of its output
    };

    static constexpr char32_t kNoChar = ~char32_t{0};

    std::span<const char32_t> m_list;
    std::vector<Word> m_words;  // of two values or more, in the list's order
    WordTrie<char32_t> m_trie;  // of m_words
    PagedTable<char32_t, char32_t> m_char{kNoChar};
    std::size_t m_longest = 1;
};

}  // namespace ziqiao
