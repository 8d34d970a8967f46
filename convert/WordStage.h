#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/ScriptStage.h"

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

    // The longest word at `in[i]`, or null; `waiting` when a longer one may
    // follow beyond the end of `in`.
    const Word* Longest(std::u32string_view in, std::size_t i, bool& waiting) const;
    char32_t KeyAt(const Word& w, std::size_t depth) const { return m_list[w.at + depth]; }

    std::span<const char32_t> m_list;
    std::vector<Word> m_words;  // of two values or more, in the list's order
    std::unordered_map<char32_t, std::pair<std::uint32_t, std::uint32_t>>
        m_first;  // words by value
    std::unordered_map<char32_t, char32_t> m_char;
    std::size_t m_longest = 1;
};

}  // namespace ziqiao
