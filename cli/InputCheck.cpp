#include "InputCheck.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace ziqiao::cli {
namespace {

// Fewer pairs than this prove nothing about which double-byte set it is.
constexpr std::size_t kEnoughPairs = 32;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Utf8Shape {
    bool valid = true;
    std::size_t multiByte = 0;
};

Utf8Shape ShapeAsUtf8(std::span<const unsigned char> s, bool whole) {
    Utf8Shape shape;
    std::size_t j = 0;
    while (j < s.size()) {
        const unsigned char b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;   // no overlong forms
            if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            shape.valid = false;
            return shape;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (j + k == s.size()) {
                shape.valid = shape.valid && !whole;
                return shape;
            }
            const unsigned char c = s[j + k];
            if (k == 1 ? (c < low || c > high) : !IsContinuation(c)) {
                shape.valid = false;
                return shape;
            }
        }
        ++shape.multiByte;
        j += length;
    }
    return shape;
}

struct PairShape {
    bool wellFormed = true;  // every byte from 0x80 on is in a pair of the set
    std::size_t pairs = 0;
    std::size_t big5Only = 0;  // pairs that GB2312 text never holds
};

bool IsBig5Trail(unsigned c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

PairShape ShapeAsBig5(std::span<const unsigned char> s, bool whole) {
    PairShape shape;
    for (std::size_t j = 0; j < s.size();) {
        const unsigned b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        if (j + 1 == s.size()) {
            shape.wellFormed = shape.wellFormed && !whole && b >= 0xA1 && b <= 0xFE;
            break;
        }
        const unsigned c = s[j + 1];
        if (b < 0xA1 || b > 0xFE || !IsBig5Trail(c)) {
            shape.wellFormed = false;
            break;
        }
        ++shape.pairs;
        // GB2312 has no trail below 0xA1, and no rows 0xAA..0xAF or 0xF8 on.
        shape.big5Only +=
            static_cast<std::size_t>(c <= 0x7E || (b >= 0xAA && b <= 0xAF) || b >= 0xF8);
        j += 2;
    }
    return shape;
}

PairShape ShapeAsGb2312(std::span<const unsigned char> s, bool whole) {
    PairShape shape;
    for (std::size_t j = 0; j < s.size();) {
        const unsigned b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        const bool lead = (b >= 0xA1 && b <= 0xA9) || (b >= 0xB0 && b <= 0xF7);
        if (j + 1 == s.size()) {
            shape.wellFormed = shape.wellFormed && !whole && lead;
            break;
        }
        const unsigned c = s[j + 1];
        if (!lead || c < 0xA1 || c > 0xFE) {
            shape.wellFormed = false;
            break;
        }
        ++shape.pairs;
        j += 2;
    }
    return shape;
}

bool StartsWith(std::span<const unsigned char> s, std::initializer_list<unsigned char> prefix) {
    if (s.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const unsigned char c : prefix)
        if (s[i++] != c) return false;
    return true;
}

}  // namespace

Suspicion CheckInput(std::span<const unsigned char> sample, bool whole,
                     ConversionDirection direction) {
    if (StartsWith(sample, {0xEF, 0xBB, 0xBF})) return Suspicion::Utf8ByteOrderMark;
    // Neither set has a pair with a trail byte 0xFF, nor a lead byte 0xFF.
    if (StartsWith(sample, {0xFF, 0xFE}) || StartsWith(sample, {0xFE, 0xFF}))
        return Suspicion::Utf16ByteOrderMark;

    const bool toSimplified = direction == ToSimplified;
    const PairShape big5 = ShapeAsBig5(sample, whole);
    const PairShape gb = ShapeAsGb2312(sample, whole);
    const PairShape& source = toSimplified ? big5 : gb;

    // Text that is also well-formed in the source set is left alone: there,
    // the source set is the likelier reading.
    const Utf8Shape utf8 = ShapeAsUtf8(sample, whole);
    if (utf8.valid && utf8.multiByte > 0 && !source.wellFormed) return Suspicion::Utf8;

    if (toSimplified) {
        // Real BIG5 text breaks GB2312's structure within a few characters:
        // its punctuation and about two in five hanzi have trails below 0xA1.
        if (gb.wellFormed && gb.pairs >= kEnoughPairs) return Suspicion::AlreadyGb2312;
    } else if (big5.wellFormed && big5.pairs >= kEnoughPairs && big5.big5Only >= 8 &&
               big5.big5Only * 10 >= big5.pairs) {
        // GB2312 text holds none of these pairs at all.
        return Suspicion::AlreadyBig5;
    }
    return Suspicion::None;
}

ByteString SuspicionText(Suspicion suspicion, ConversionDirection direction) {
    const ByteString source = direction == ToSimplified ? "BIG5" : "GB2312";
    switch (suspicion) {
        case Suspicion::None:
            return {};
        case Suspicion::Utf8ByteOrderMark:
            return "starts with a UTF-8 byte-order mark";
        case Suspicion::Utf16ByteOrderMark:
            return "starts with a UTF-16 byte-order mark";
        case Suspicion::Utf8:
            return "looks like UTF-8, not " + source;
        case Suspicion::AlreadyGb2312:
            return "looks like GB2312 already, not BIG5";
        case Suspicion::AlreadyBig5:
            return "looks like BIG5 already, not GB2312";
    }
    return {};
}

namespace {

// The codes of one set, a bit each, and its lead bytes.
struct CodeSet {
    std::array<std::uint64_t, 1024> codes{};
    std::array<bool, 256> leads{};

    constexpr void Add(unsigned lead, unsigned from, unsigned to) {
        leads[lead] = true;
        for (unsigned t = from; t <= to; ++t) {
            const unsigned code = lead << 8 | t;
            codes[code >> 6] |= std::uint64_t{1} << (code & 63);
        }
    }
    constexpr bool Has(unsigned lead, unsigned trail) const {
        const unsigned code = lead << 8 | trail;
        return (codes[code >> 6] >> (code & 63) & 1) != 0;
    }
};

// BIG5 as code page 950 has it, without the user-defined areas: rows
// 0xA1..0xF9, trails 0x40..0x7E and 0xA1..0xFE, none in 0xA3C0..0xA3FE but
// the euro sign.
constexpr CodeSet MakeBig5() {
    CodeSet set;
    for (unsigned lead = 0xA1; lead <= 0xF9; ++lead) {
        set.Add(lead, 0x40, 0x7E);
        if (lead == 0xA3) {
            set.Add(lead, 0xA1, 0xBF);
            set.Add(lead, 0xE1, 0xE1);
        } else {
            set.Add(lead, 0xA1, 0xFE);
        }
    }
    return set;
}

// GB2312's 7,445 codes: the symbol rows 1..9 with their gaps, the hanzi
// rows 16..87 (row 55 ends at 0xD7F9).
constexpr CodeSet MakeGb2312() {
    CodeSet set;
    constexpr struct {
        unsigned lead, from, to;
    } kSymbols[] = {
        {0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
        {0xA3, 0xA1, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
        {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1}, {0xA8, 0xA1, 0xBA},
        {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF},
    };
    for (const auto& r : kSymbols) set.Add(r.lead, r.from, r.to);
    for (unsigned lead = 0xB0; lead <= 0xF7; ++lead)
        set.Add(lead, 0xA1, lead == 0xD7 ? 0xF9 : 0xFE);
    return set;
}

constexpr CodeSet kBig5 = MakeBig5();
constexpr CodeSet kGb2312 = MakeGb2312();

bool AllBelow0x80(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

}  // namespace

SourceCheck::SourceCheck(ConversionDirection direction) : m_direction(direction) {}

void SourceCheck::CountLines(const unsigned char* upTo) {
    for (const unsigned char* p = m_counted; p < upTo; ++p) {
        p = static_cast<const unsigned char*>(
            std::memchr(p, '\n', static_cast<std::size_t>(upTo - p)));
        if (p == nullptr) break;
        ++m_line;
        m_lineStart = m_offset + static_cast<std::uint64_t>(p - m_piece) + 1;
    }
    m_counted = upTo;
}

void SourceCheck::Report(std::uint64_t offset, unsigned code, bool pair) {
    ++m_count;
    if (m_first && !m_observer) return;
    if (offset >= m_offset) CountLines(m_piece + (offset - m_offset));
    const Malformed place{m_line, offset - m_lineStart + 1, code, pair};
    if (!m_first) m_first = place;
    if (m_observer) m_observer(place);
}

void SourceCheck::Feed(std::span<const unsigned char> piece) {
    const CodeSet& own = m_direction == ToSimplified ? kBig5 : kGb2312;
    const CodeSet& other = m_direction == ToSimplified ? kGb2312 : kBig5;
    const unsigned char* const p = piece.data();
    const std::size_t n = piece.size();
    m_piece = p;
    m_counted = p;
    if (n == 0) return;

    std::size_t j = 0;
    if (m_pending >= 0) {
        const auto b = static_cast<unsigned>(m_pending);
        const unsigned t = p[0];
        m_pending = -1;
        if (own.leads[b] && own.Has(b, t)) {
            j = 1;
        } else if (t >= 0x40) {
            Report(m_offset - 1, b << 8 | t, true);
            j = 1;
        } else {
            Report(m_offset - 1, b, false);
        }
    }
    while (j < n) {
        if (j + 8 <= n && AllBelow0x80(p + j)) {
            j += 8;
            continue;
        }
        const unsigned b = p[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        if (j + 1 == n) {
            m_pending = static_cast<int>(b);
            break;
        }
        const unsigned t = p[j + 1];
        if (own.leads[b] && own.Has(b, t)) {
            j += 2;
        } else if (t >= 0x40) {
            Report(m_offset + j, b << 8 | t, true);
            j += 2;
        } else {
            Report(m_offset + j, b, false);
            ++j;
        }
    }

    // The other set: only whether all of it is clean.
    if (m_otherClean) {
        std::size_t k = 0;
        if (m_otherPending >= 0) {
            const auto b = static_cast<unsigned>(m_otherPending);
            m_otherPending = -1;
            m_otherClean = other.leads[b] && other.Has(b, p[0]);
            m_otherPairs += m_otherClean ? 1 : 0;
            k = 1;
        }
        while (m_otherClean && k < n) {
            if (k + 8 <= n && AllBelow0x80(p + k)) {
                k += 8;
                continue;
            }
            const unsigned b = p[k];
            if (b < 0x80) {
                ++k;
                continue;
            }
            if (k + 1 == n) {
                m_otherPending = static_cast<int>(b);
                break;
            }
            m_otherClean = other.leads[b] && other.Has(b, p[k + 1]);
            ++m_otherPairs;
            k += 2;
        }
    }

    if (!m_first || m_observer) CountLines(p + n);
    m_offset += n;
    m_piece = nullptr;
    m_counted = nullptr;
}

void SourceCheck::Finish() {
    if (m_pending >= 0) {
        m_piece = nullptr;
        Report(m_offset - 1, static_cast<unsigned>(m_pending), false);
        m_pending = -1;
    }
    if (m_otherPending >= 0) m_otherClean = false;
    m_otherPending = -1;
}

ByteString MalformedText(const SourceCheck& check, ConversionDirection direction) {
    const ByteString set = direction == ToSimplified ? "BIG5" : "GB2312";
    const std::uint64_t n = check.MalformedCount();
    ByteString text = "not clean " + set + ": " + std::to_string(n) +
                      (n == 1 ? " place" : " places") + " outside it";
    if (const auto& first = check.First()) {
        char code[16];
        std::snprintf(code, sizeof code, first->pair ? "0x%04X" : "0x%02X", first->code);
        text += std::string(n == 1 ? ", at" : ", the first at") + " line " +
                std::to_string(first->line) + ", column " + std::to_string(first->column) + " (" +
                code + ")";
    }
    if (check.CleanInOtherSet())
        text += direction == ToSimplified ? "; it is clean GB2312 text, which -t converts"
                                          : "; it is clean BIG5 text, which -s converts";
    return text;
}

}  // namespace ziqiao::cli
