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
      m_first(kCodes + 1, 0),
      m_char(kCodes, 0),
      m_lost(kCodes, 0),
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
                m_lost[code] = std::memcmp(&pairs[at], filler, 2) == 0 && code != rules.space;
                at += 2;
                continue;
            }
            unsigned char pair[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(c)};
            const ScanResult r = rules.scan(table, pair, 2);
            std::memcpy(&m_char[code], pair, 2);
            m_lost[code] = r.fillers != 0;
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
            m_lost[key[0]] = value[0] == rules.filler && key[0] != rules.space;
        } else {
            m_words.push_back({static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(n)});
            ++m_first[key[0] + 1u];
            // Waiting for the last code of the longest word: all but its final byte.
            m_maxHeld = std::max(m_maxHeld, 2 * n - 1);
        }
        i += 1 + 2 * n;
    }
    for (std::size_t c = 0; c < kCodes; ++c) m_first[c + 1] += m_first[c];
}

WordConverter::Match WordConverter::Longest(const unsigned char* p, std::size_t available,
                                            std::uint32_t lo, std::uint32_t hi) const {
    // The words in [lo, hi) share their first `depth` codes with the source;
    // the one that ends there, if any, sorts first among them.
    Match match{nullptr, false};
    for (std::uint32_t depth = 1;; ++depth) {
        if (m_words[lo].length == depth) match.word = &m_words[lo++];
        if (lo == hi) break;
        if (available < 2 * depth + 2) {
            match.waiting = true;
            break;
        }
        const std::uint16_t next = static_cast<std::uint16_t>(p[2 * depth] << 8 | p[2 * depth + 1]);
        // Binary searches by the code at `depth`; every word left is longer.
        std::uint32_t count = hi - lo;
        while (count > 0) {
            const std::uint32_t half = count / 2;
            if (KeyAt(lo + half, depth) < next) {
                lo += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        std::uint32_t end = lo;
        for (count = hi - lo; count > 0;) {
            const std::uint32_t half = count / 2;
            if (KeyAt(end + half, depth) <= next) {
                end += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        if (lo == end) break;
        hi = end;
    }
    return match;
}

ScanResult WordConverter::Scan(unsigned char* data, std::size_t n, bool end) const {
    std::size_t lost = 0;
    std::size_t j = 0;
    while (j < n) {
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
        if (m_first[code] != m_first[code + 1]) {
            const Match match = Longest(data + j, n - j, m_first[code], m_first[code + 1]);
            if (match.waiting && !end) break;
            if (match.word != nullptr) {
                const std::size_t length = match.word->length;
                const std::uint16_t* value = m_codes.data() + match.word->at + length;
                for (std::size_t k = 0; k < length; ++k) {
                    data[j + 2 * k] = static_cast<unsigned char>(value[k] >> 8);
                    data[j + 2 * k + 1] = static_cast<unsigned char>(value[k]);
                }
                j += 2 * length;
                continue;
            }
        }
        std::memcpy(data + j, &m_char[code], 2);
        lost += m_lost[code];
        j += 2;
    }
    return {j, lost};
}

}  // namespace ziqiao
