#include "convert/WordConverter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ziqiao {
namespace {

constexpr std::size_t kCodes = 0x10000;

// The least lead byte, the same in both directions, as a constant of the scan.
constexpr unsigned kMinLead = kBig5ToGbRules.minLead;
static_assert(kGbToBig5Rules.minLead == kMinLead);
static_assert(kMinLead >= 0x80);
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The two bytes of a code in memory order, lead byte first.
std::uint16_t InMemoryOrder(unsigned code) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code)};
    std::uint16_t v;
    std::memcpy(&v, bytes, 2);
    return v;
}

[[noreturn]] void Malformed(const char* why) {
    throw std::invalid_argument(std::string("word list: ") + why);
}

}  // namespace

WordConverter::WordConverter(std::span<const std::uint16_t> words, ConversionTable table,
                             Direction direction)
    : m_codes(words),
      m_char(kCodes, 0),
      m_lost(kCodes / 64, 0),
      m_minTrail(RulesOf(direction).minTrail) {
    const DirectionRules& rules = RulesOf(direction);
    // Every pair the scan can meet, as the pair scan itself writes it. The
    // pairs of the set's ranges go through one scan, side by side (a call
    // per pair was most of a short run's time); a lost one is one that
    // became the filler without being the source's own space.
    std::vector<unsigned char> pairs;
    pairs.reserve(2 * (rules.maxLead - rules.minLead + 1) * (rules.maxTrail - rules.minTrail + 1));
    for (unsigned b = rules.minLead; b <= rules.maxLead; ++b) {
        for (unsigned c = rules.minTrail; c <= rules.maxTrail; ++c) {
            pairs.push_back(static_cast<unsigned char>(b));
            pairs.push_back(static_cast<unsigned char>(c));
        }
    }
    pairs.push_back(0);  // the end begins no pair, so the last is converted too
    rules.scan(table, pairs.data(), pairs.size());
    const unsigned char filler[2] = {static_cast<unsigned char>(rules.filler >> 8),
                                     static_cast<unsigned char>(rules.filler & 0xFF)};
    std::size_t at = 0;
    for (unsigned b = rules.minLead; b <= 0xFF; ++b) {
        for (unsigned c = rules.minTrail; c <= 0xFF; ++c) {
            const unsigned code = b << 8 | c;
            if (b <= rules.maxLead && c <= rules.maxTrail) {
                std::memcpy(&m_char[code], &pairs[at], 2);
                SetLost(code, std::memcmp(&pairs[at], filler, 2) == 0 && code != rules.space);
                at += 2;
                continue;
            }
            unsigned char pair[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(c)};
            const ScanResult r = rules.scan(table, pair, 2);
            std::memcpy(&m_char[code], pair, 2);
            SetLost(code, r.fillers != 0);
        }
    }

    const auto isPair = [&](unsigned code) {
        const unsigned b = code >> 8, c = code & 0xFF;
        return b >= rules.minLead && b <= rules.maxLead && c >= rules.minTrail &&
               c <= rules.maxTrail;
    };
    // Output bytes stay at 0x40 or above, as in the code tables, so that no
    // line end, tab or zero byte appears where the source had none.
    const auto isOutput = [](unsigned code) {
        return (code >> 8) >= 0x40 && (code & 0xFF) >= 0x40;
    };

    std::span<const std::uint16_t> previous;
    for (std::size_t i = 0; i < words.size();) {
        const std::size_t n = words[i];
        if (n == 0 || words.size() - i - 1 < 2 * n) Malformed("a word is cut short");
        const auto key = words.subspan(i + 1, n);
        const auto value = words.subspan(i + 1 + n, n);
        if (!std::all_of(key.begin(), key.end(), isPair)) Malformed("a source code is no pair");
        if (!std::all_of(value.begin(), value.end(), isOutput))
            Malformed("an output code has a byte below 0x40");
        if (!std::lexicographical_compare(previous.begin(), previous.end(), key.begin(), key.end()))
            Malformed("the words are not sorted");
        previous = key;
        if (n == 1) {
            m_char[key[0]] = InMemoryOrder(value[0]);
            SetLost(key[0], value[0] == rules.filler && key[0] != rules.space);
        } else {
            m_words.push_back({static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(n)});
            // Waiting for the last code of the longest word: all but its final byte.
            m_maxHeld = std::max(m_maxHeld, 2 * n - 1);
        }
        i += 1 + 2 * n;
    }
    m_trie = WordTrie<std::uint16_t>(m_words.size(), [&](std::size_t w) {
        return words.subspan(m_words[w].at, m_words[w].length);
    });
}

ScanResult WordConverter::Scan(unsigned char* data, std::size_t n, bool end) const {
    std::size_t lost = 0;
    std::size_t j = 0;
    while (j < n) {
        // Runs of ASCII, eight bytes at a time: no pair and no word starts there.
        std::uint64_t eight;
        while (n - j >= 8 && (std::memcpy(&eight, data + j, 8), (eight & kHighBits) == 0)) j += 8;
        if (j == n) break;
        const unsigned b = data[j];
        if (b < kMinLead) {
            ++j;
            continue;
        }
        if (j + 1 == n) {
            if (!end) break;  // a lead byte whose trail may follow
            ++j;
            continue;
        }
        const unsigned c = data[j + 1];
        if (c < m_minTrail) {
            ++j;
            continue;
        }
        const unsigned code = b << 8 | c;
        if (m_trie.Begins(static_cast<std::uint16_t>(code))) {
            const unsigned char* p = data + j;
            const auto match = m_trie.Longest((n - j) / 2, [p](std::size_t d) {
                return static_cast<std::uint16_t>(p[2 * d] << 8 | p[2 * d + 1]);
            });
            if (match.waiting && !end) break;
            if (match.word != WordTrie<std::uint16_t>::kNone) {
                const Word& word = m_words[match.word];
                const std::size_t length = word.length;
                const std::uint16_t* value = m_codes.data() + word.at + length;
                for (std::size_t k = 0; k < length; ++k) {
                    data[j + 2 * k] = static_cast<unsigned char>(value[k] >> 8);
                    data[j + 2 * k + 1] = static_cast<unsigned char>(value[k]);
                }
                j += 2 * length;
                continue;
            }
        }
        std::memcpy(data + j, &m_char[code], 2);
        lost += m_lost[code / 64] >> (code % 64) & 1;
        j += 2;
    }
    return {j, lost};
}

}  // namespace ziqiao
