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

WordStage::WordStage(std::span<const char32_t> words) : m_list(words) {
    std::span<const char32_t> previous;
    for (std::size_t i = 0; i < words.size();) {
        const std::size_t n = words[i] & 0xFFFF;
        const std::size_t m = words[i] >> 16 != 0 ? words[i] >> 16 : n;
        if (n == 0 || words.size() - i - 1 < n + m) Malformed("a word is cut short");
        const auto key = words.subspan(i + 1, n);
        const auto value = words.subspan(i + 1 + n, m);
        if (!std::all_of(key.begin(), key.end(), IsScalar) ||
            !std::all_of(value.begin(), value.end(), IsScalar))
            Malformed("a value is no Unicode scalar value");
        if (!std::lexicographical_compare(previous.begin(), previous.end(), key.begin(), key.end()))
            Malformed("the words are not sorted");
        previous = key;
        if (n == 1 && m == 1) {
            m_char[key[0]] = value[0];
        } else {
            const auto index = static_cast<std::uint32_t>(m_words.size());
            auto [at, fresh] = m_first.try_emplace(key[0], index, index);
            if (!fresh && at->second.second != index) Malformed("the words are not sorted");
            at->second.second = index + 1;
            m_words.push_back({static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(n),
                               static_cast<std::uint32_t>(m)});
            m_longest = std::max(m_longest, n);
        }
        i += 1 + n + m;
    }
}

const WordStage::Word* WordStage::Longest(std::u32string_view in, std::size_t i,
                                          bool& waiting) const {
    waiting = false;
    const auto found = m_first.find(in[i]);
    if (found == m_first.end()) return nullptr;
    const Word* lo = m_words.data() + found->second.first;
    const Word* hi = m_words.data() + found->second.second;
    const Word* best = nullptr;
    // Every word of [lo, hi) holds the `depth` values from in[i] on; the
    // one as long as that sorts first.
    for (std::size_t depth = 1; lo != hi; ++depth) {
        if (lo->length == depth) best = lo++;
        if (lo == hi) break;
        if (i + depth >= in.size()) {
            waiting = true;
            break;
        }
        const char32_t c = in[i + depth];
        lo = std::lower_bound(lo, hi, c,
                              [&](const Word& w, char32_t v) { return KeyAt(w, depth) < v; });
        hi = std::upper_bound(lo, hi, c,
                              [&](char32_t v, const Word& w) { return v < KeyAt(w, depth); });
    }
    return best;
}

std::size_t WordStage::Convert(std::u32string_view in, bool end, std::u32string& out,
                               std::vector<std::uint32_t>& from) {
    return Convert(in, end, out, from, nullptr);
}

std::size_t WordStage::Convert(std::u32string_view in, bool end, std::u32string& out,
                               std::vector<std::uint32_t>& from,
                               std::vector<Reshaped>* reshaped) const {
    std::size_t i = 0;
    while (i < in.size()) {
        bool waiting = false;
        const Word* word = Longest(in, i, waiting);
        if (waiting && !end) break;  // the word may go on in the next piece
        if (word != nullptr) {
            const auto value = m_list.subspan(word->at + word->length, word->output);
            if (reshaped != nullptr && word->output != word->length)
                reshaped->push_back({out.size(), value.size(), i, word->length});
            out.append(value.begin(), value.end());
            for (std::size_t k = 0; k < word->output; ++k)
                from.push_back(
                    static_cast<std::uint32_t>(i + std::min<std::size_t>(k, word->length - 1)));
            i += word->length;
            continue;
        }
        const auto ch = m_char.find(in[i]);
        out.push_back(ch != m_char.end() ? ch->second : in[i]);
        from.push_back(static_cast<std::uint32_t>(i));
        ++i;
    }
    return i;
}

}  // namespace ziqiao
