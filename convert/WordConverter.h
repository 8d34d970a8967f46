#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/ConversionTable.h"
#include "convert/Direction.h"
#include "convert/PairScan.h"
#include "convert/WordTrie.h"

namespace ziqiao {

// Converts by words: at every pair, the longest word of the list that the
// source holds there is written in its output form; a pair that begins no
// word is written by its character entry, or by the code table where the
// list has none. Bytes outside pairs stay as they are, and pairs are found
// exactly where the pair scan finds them.
//
// The list comes from the caller as 16-bit codes (lead byte << 8 | trail
// byte), each word as its length n, n source codes and n output codes,
// sorted by the source codes. A word keeps the length of its source, so
// conversion happens in place and every byte keeps its offset.
class WordConverter {
public:
    using Direction = ConversionDirection;

    // Throws std::invalid_argument for a list that is not of that form, or
    // whose codes are not pairs of their sets.
    WordConverter(std::span<const std::uint16_t> words, ConversionTable table, Direction direction);

    // Converts `n` bytes in place. Unless `end` says nothing follows, the
    // result may be short by up to MaxHeld() bytes, left untouched: a lead
    // byte without its trail, or the start of a word the next bytes may
    // make longer. Losses are counted as the pair scan counts them.
    ScanResult Scan(unsigned char* data, std::size_t n, bool end) const;

    std::size_t MaxHeld() const { return m_maxHeld; }

private:
    struct Word {
        std::uint32_t at;  // of its first source code in m_codes
        std::uint32_t length;
    };
    std::span<const std::uint16_t> m_codes;
    std::vector<Word> m_words;          // of two codes or more, in the list's order
    WordTrie<std::uint16_t> m_trie;     // of m_words
    std::vector<std::uint16_t> m_char;  // by code: the output pair, in memory order
    // A bit by code, set where that is a loss: 8 KiB, beside the scan's other tables in the cache.
    std::vector<std::uint64_t> m_lost;
    void SetLost(unsigned code, bool lost) {
        const std::uint64_t bit = std::uint64_t{1} << (code % 64);
        m_lost[code / 64] = lost ? m_lost[code / 64] | bit : m_lost[code / 64] & ~bit;
    }
    unsigned m_minTrail;
    std::size_t m_maxHeld = 1;
};

}  // namespace ziqiao
