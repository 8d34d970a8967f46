#include "text/InputCheck.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "convert/Direction.h"
#include "convert/PairScanCodes.h"

namespace ziqiao {
namespace {

// Fewer pairs than this prove nothing about which double-byte set it is.
constexpr std::size_t kEnoughPairs = 32;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Past the bytes below 0x80 from `j`, eight at a time: most of real text.
std::size_t SkipAscii(std::span<const unsigned char> s, std::size_t j) {
    for (; j + 8 <= s.size(); j += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + j, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    return j;
}

struct Utf8Shape {
    bool valid = true;
    std::size_t multiByte = 0;
};

Utf8Shape ShapeAsUtf8(std::span<const unsigned char> s, bool whole) {
    Utf8Shape shape;
    std::size_t j = 0;
    while ((j = SkipAscii(s, j)) < s.size()) {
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

// How a set's pairs are made: its lead and trail bytes, and the pairs that
// GB2312 text never holds.
struct PairRules {
    bool (*lead)(unsigned b);
    bool (*trail)(unsigned c);
    bool (*big5Only)(unsigned b, unsigned c);
};

constexpr PairRules kBig5Pairs{
    [](unsigned b) { return b >= 0xA1 && b <= 0xFE; },
    [](unsigned c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); },
    // GB2312 has no trail below 0xA1, and no rows 0xAA..0xAF or 0xF8 on.
    [](unsigned b, unsigned c) { return c <= 0x7E || (b >= 0xAA && b <= 0xAF) || b >= 0xF8; },
};

constexpr PairRules kGb2312Pairs{
    [](unsigned b) { return (b >= 0xA1 && b <= 0xA9) || (b >= 0xB0 && b <= 0xF7); },
    [](unsigned c) { return c >= 0xA1 && c <= 0xFE; },
    [](unsigned, unsigned) { return false; },
};

// A template on the rules, so that their tests are inlined.
template <const PairRules& rules>
PairShape ShapeAs(std::span<const unsigned char> s, bool whole) {
    PairShape shape;
    for (std::size_t j = 0; (j = SkipAscii(s, j)) < s.size();) {
        const unsigned b = s[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        if (j + 1 == s.size()) {
            shape.wellFormed = shape.wellFormed && !whole && rules.lead(b);
            break;
        }
        const unsigned c = s[j + 1];
        if (!rules.lead(b) || !rules.trail(c)) {
            shape.wellFormed = false;
            break;
        }
        ++shape.pairs;
        shape.big5Only += static_cast<std::size_t>(rules.big5Only(b, c));
        j += 2;
    }
    return shape;
}

// Real BIG5 text breaks GB2312's structure within a few characters: its
// punctuation and about two in five hanzi have trails below 0xA1.
bool IsGb2312Text(const PairShape& s) { return s.wellFormed && s.pairs >= kEnoughPairs; }

// GB2312 text holds none of the BIG5-only pairs at all.
bool IsBig5Text(const PairShape& s) {
    return s.wellFormed && s.pairs >= kEnoughPairs && s.big5Only >= 8 && s.big5Only * 10 >= s.pairs;
}

// One set as the check reads an input: its shape, whether that shape is
// the set's own text, and the verdict when the set was not the one asked for.
struct SetReading {
    PairShape (*shape)(std::span<const unsigned char>, bool);
    bool (*isTextOf)(const PairShape&);
    Suspicion already;
};

// By direction: the reading of its source set.
constexpr SetReading kReadings[] = {
    {&ShapeAs<kGb2312Pairs>, &IsGb2312Text, Suspicion::AlreadyGb2312},
    {&ShapeAs<kBig5Pairs>, &IsBig5Text, Suspicion::AlreadyBig5},
};

// Text too short for its structure to tell which set it is in: every
// GB2312 pair is a BIG5 pair too. Its reading tells: GB2312 text is mostly
// GB2312's level-1 hanzi, which read as BIG5 fall mostly outside BIG5's
// common hanzi (中文 as 皕 and a rare one); BIG5 text is mostly BIG5's common
// hanzi, which read as GB2312 fall mostly outside level 1 (中文 as kana).
// Real text is never mostly outside its own set's common hanzi, and both
// must hold at once. GB2312's rows of Greek, Cyrillic, pinyin and box
// drawing are BIG5's common hanzi too, and GB2312 text holds runs of them
// (tables drawn in boxes): they count for neither.
bool ShortReadingIsOther(std::span<const unsigned char> s, ConversionDirection d) {
    const PairShape gb = ShapeAs<kGb2312Pairs>(s, true);
    if (!gb.wellFormed || gb.pairs >= kEnoughPairs) return false;
    const auto big5Common = [](unsigned code) { return code >= 0xA440 && code <= 0xC67E; };
    const auto big5Hanzi = [&](unsigned code) {
        return big5Common(code) || (code >= 0xC940 && code <= 0xF9D5);
    };
    const auto gbLevel1 = [](unsigned code) { return code >= 0xB0A1 && code <= 0xD7F9; };
    const auto gbHanzi = [](unsigned code) { return code >= 0xB0A1; };
    // The hanzi of the reading the source set gives, and of them how many
    // are common in it and how many in the other set.
    std::size_t hanzi = 0, own = 0, other = 0;
    for (std::size_t j = 0; j + 1 < s.size();) {
        if (s[j] < 0x80) {
            ++j;
            continue;
        }
        const unsigned code = static_cast<unsigned>(s[j]) << 8 | s[j + 1];
        j += 2;
        if (!(d == ToSimplified ? gbHanzi(code)
                                : big5Hanzi(code) && (code < 0xA600 || code >= 0xAA00)))
            continue;
        ++hanzi;
        own += static_cast<std::size_t>(d == ToSimplified ? big5Common(code) : gbLevel1(code));
        other += static_cast<std::size_t>(d == ToSimplified ? gbLevel1(code) : big5Common(code));
    }
    return hanzi >= 2 && 4 * other >= 3 * hanzi && 2 * own < hanzi;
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

    const ConversionDirection d = RulesOf(direction).direction;
    const SetReading& own = kReadings[d];
    const SetReading& other = kReadings[!d];

    // Text that is also well-formed in the source set is left alone: there,
    // the source set is the likelier reading. Real text of either set stops
    // being UTF-8 within a few characters, so that reading goes first.
    const Utf8Shape utf8 = ShapeAsUtf8(sample, whole);
    if (utf8.valid && utf8.multiByte > 0 && !own.shape(sample, whole).wellFormed)
        return Suspicion::Utf8;

    if (other.isTextOf(other.shape(sample, whole))) return other.already;
    if (ShortReadingIsOther(sample, d)) return other.already;
    return Suspicion::None;
}

namespace {

constexpr const CodeSet& kBig5 = kBig5Codes;
constexpr const CodeSet& kGb2312 = kGb2312Codes;
// By direction: the set its source is in.
constexpr const CodeSet* kSourceSet[] = {&kGb2312, &kBig5};

#if defined(__SSE2__)
// The bits set in a 16-bit mask. Without an instruction for it in the base
// instruction set, std::popcount is a call into the runtime library.
[[gnu::always_inline]] inline unsigned Bits16(unsigned x) {
    x -= x >> 1 & 0x5555u;
    x = (x & 0x3333u) + (x >> 2 & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

[[gnu::always_inline]] inline __m128i Between(__m128i v, int low, int high) {
    return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(static_cast<short>(low - 1))),
                         _mm_cmplt_epi16(v, _mm_set1_epi16(static_cast<short>(high + 1))));
}

// The pairs of eight lanes that are codes by the ranges alone, as a
// movemask (two bits a lane); a lane not set may still be a code.
[[gnu::always_inline]] inline unsigned VectorCodes(bool big5, __m128i lead, __m128i trail) {
    __m128i ok;
    if (big5) {
        // The rows with gaps of their own are left to the table.
        const __m128i gap = _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi16(lead, _mm_set1_epi16(0xA3)), Between(trail, 0xC0, 0xFE)),
            _mm_or_si128(Between(lead, 0xC7, 0xC8), _mm_cmpeq_epi16(lead, _mm_set1_epi16(0xF9))));
        ok = _mm_and_si128(Between(lead, 0xA1, 0xF9),
                           _mm_or_si128(Between(trail, 0x40, 0x7E), Between(trail, 0xA1, 0xFE)));
        ok = _mm_andnot_si128(gap, ok);
    } else {
        const __m128i fullRow = _mm_or_si128(
            Between(lead, 0xB0, 0xF7), _mm_or_si128(_mm_cmpeq_epi16(lead, _mm_set1_epi16(0xA1)),
                                                    _mm_cmpeq_epi16(lead, _mm_set1_epi16(0xA3))));
        const __m128i shortRow = _mm_and_si128(_mm_cmpeq_epi16(lead, _mm_set1_epi16(0xD7)),
                                               _mm_cmpgt_epi16(trail, _mm_set1_epi16(0xF9)));
        ok = _mm_andnot_si128(shortRow, _mm_and_si128(fullRow, Between(trail, 0xA1, 0xFE)));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(ok));
}
#endif

}  // namespace

SourceCheck::SourceCheck(ConversionDirection direction)
    : m_direction(RulesOf(direction).direction) {}

void SourceCheck::CountLines(const unsigned char* upTo) {
    const unsigned char* p = m_counted;
    std::uint64_t lines = 0;
    const unsigned char* last = nullptr;  // the last line feed seen
#if defined(__SSE2__)
    for (; p + 16 <= upTo; p += 16) {
        const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('\n'))));
        if (feeds == 0) continue;
        lines += Bits16(feeds);
        last = p + 31 - std::countl_zero(feeds);
    }
#endif
    for (; p < upTo; ++p) {
        if (*p == '\n') {
            ++lines;
            last = p;
        }
    }
    if (last != nullptr) {
        m_line += lines;
        m_lineStart = m_offset + static_cast<std::uint64_t>(last - m_piece) + 1;
    }
    m_counted = upTo;
}

void SourceCheck::Report(std::uint64_t offset, unsigned code, bool pair) {
    ++m_count;
    if (m_first && !m_observer) return;
    if (offset >= m_offset) CountLines(m_piece + (offset - m_offset));
    const Malformed place{m_line, offset - m_lineStart + 1, code, pair};
    if (!m_first) {
        m_first = place;
        m_firstOffset = offset;
    }
    if (m_observer) m_observer(place);
}

void SourceCheck::Feed(std::span<const unsigned char> piece) {
    const CodeSet& own = *kSourceSet[m_direction];
    const CodeSet& other = *kSourceSet[!m_direction];
    [[maybe_unused]] const bool ownIsBig5 = &own == &kBig5;
    const unsigned char* const p = piece.data();
    const std::size_t n = piece.size();
    m_piece = p;
    m_counted = p;
    if (n == 0) return;

    // One pass for both sets: while the other set is clean, its pairs stand
    // where the source set's do (neither has a trail below 0x40).
    bool otherClean = m_otherClean;
    std::uint64_t otherPairs = 0;
    auto pair = [&](unsigned b, unsigned t, std::uint64_t offset) {
        if (otherClean) {
            otherClean = other.Has(b, t);
            ++otherPairs;
        }
        if (own.Has(b, t)) return 2;  // codes only have lead bytes of the set
        if (t >= 0x40) {
            Report(offset, b << 8 | t, true);
            return 2;
        }
        Report(offset, b, false);
        return 1;
    };

    std::size_t j = 0;
    if (m_pending >= 0) {
        j = TakePending(p[0]) - 1;
        otherClean = m_otherClean;
    }
    while (j + 1 < n) {
#if defined(__SSE2__)
        // Sixteen bytes at a time. Each byte from 0x80 on at an even distance
        // from the start of its run of such bytes is a lead (j is never inside
        // a pair); the pairs at even and at odd places are checked side by side.
        if (j + 17 <= n) {
            const __m128i even = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(even));
            if (high == 0) {
                j += 16;
                continue;
            }
            const unsigned starts = high & ~(high << 1);
            const unsigned evenRuns = high & ~((starts & 0x5555u) + high);
            const unsigned leads = ((evenRuns & 0x5555u) | (high & ~evenRuns & 0xAAAAu)) & 0xFFFFu;
            const __m128i odd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 1));
            const __m128i evenLead = _mm_and_si128(even, _mm_set1_epi16(0xFF));
            const __m128i evenTrail = _mm_srli_epi16(even, 8);
            const __m128i oddLead = _mm_and_si128(odd, _mm_set1_epi16(0xFF));
            const __m128i oddTrail = _mm_srli_epi16(odd, 8);
            auto codes = [&](bool big5) {
                return (VectorCodes(big5, evenLead, evenTrail) & 0x5555u) |
                       (VectorCodes(big5, oddLead, oddTrail) & 0x5555u) << 1;
            };
            unsigned ownOpen = leads & ~codes(ownIsBig5);
            // Once the other set has failed, it costs nothing more.
            unsigned otherOpen = otherClean ? leads & ~codes(!ownIsBig5) : 0;
            // What the ranges do not settle (symbol rows with gaps) goes by the bits.
            bool ownClean = true, otherStill = true;
            for (unsigned rest = ownOpen | otherOpen; rest != 0; rest &= rest - 1) {
                const auto i = static_cast<unsigned>(std::countr_zero(rest));
                const unsigned b = p[j + i], t = p[j + i + 1];
                if ((ownOpen >> i & 1) != 0) ownClean = ownClean && own.Has(b, t);
                if ((otherOpen >> i & 1) != 0) otherStill = otherStill && other.Has(b, t);
            }
            if (ownClean) {
                if (otherClean) {
                    otherClean = otherStill;
                    otherPairs += Bits16(leads);
                }
                // A lead in the last place takes its trail from the next block.
                j += 16 + (leads >> 15);
                continue;
            }
        }
#endif
        const unsigned b = p[j];
        if (b < 0x80) {
            ++j;
            continue;
        }
        j += static_cast<std::size_t>(pair(b, p[j + 1], m_offset + j));
    }
    if (j + 1 == n && p[j] >= 0x80) m_pending = p[j];
    m_otherClean = otherClean;
    m_otherPairs += otherPairs;

    if (!m_first || m_observer) CountLines(p + n);
    m_offset += n;
    m_piece = nullptr;
    m_counted = nullptr;
}

std::size_t SourceCheck::TakePending(unsigned trail) {
    const CodeSet& own = *kSourceSet[m_direction];
    const CodeSet& other = *kSourceSet[!m_direction];
    const auto lead = static_cast<unsigned>(m_pending);
    m_pending = -1;
    if (m_otherClean) {
        m_otherClean = other.Has(lead, trail);
        ++m_otherPairs;
    }
    if (own.Has(lead, trail)) return 2;
    if (trail >= 0x40) {
        Report(m_offset - 1, lead << 8 | trail, true);
        return 2;
    }
    Report(m_offset - 1, lead, false);
    return 1;
}

void SourceCheck::Join(const PieceCheck& piece) {
    if (piece.m_size == 0) return;
    const SourceCheck* part = &piece.m_fromStart;
    std::uint64_t base = m_offset;  // of the part's first byte
    if (m_pending >= 0 && TakePending(piece.m_head) == 2) {
        if (!piece.m_hasSecond) throw std::logic_error("piece not read for the lead before it");
        part = &piece.m_fromSecond;
        ++base;
    }
    m_count += part->m_count;
    if (!m_first && part->m_first) {
        Malformed first = *part->m_first;
        // Without a line feed before it in the part, its line began before.
        if (first.line == 1) first.column = base + part->m_firstOffset - m_lineStart + 1;
        first.line += m_line - 1;
        m_first = first;
    } else if (!m_first) {
        // Nothing malformed yet, so the part counted all its lines.
        m_line += part->m_line - 1;
        if (part->m_line > 1) m_lineStart = base + part->m_lineStart;
    }
    if (m_otherClean) {
        m_otherClean = part->m_otherClean;
        m_otherPairs += part->m_otherPairs;
    }
    m_pending = part->m_pending;
    m_offset += piece.m_size;
}

void PieceCheck::Check(std::span<const unsigned char> piece, bool afterLead) {
    const ConversionDirection direction = m_fromStart.m_direction;
    m_size = piece.size();
    m_head = m_size != 0 ? piece[0] : 0;
    m_fromStart = SourceCheck(direction);
    m_fromStart.Feed(piece);
    // Only a byte from 0x40 on can be the trail of the byte before.
    m_hasSecond = afterLead && m_head >= 0x40;
    if (m_hasSecond) {
        m_fromSecond = SourceCheck(direction);
        m_fromSecond.Feed(piece.subspan(1));
    }
}

void SourceCheck::TakeClean(const CheckedPrefix& prefix) {
    m_offset = prefix.clean;
    m_line = 1 + prefix.lines;
    m_lineStart = prefix.lineStart;
    m_otherClean = prefix.otherClean;
    m_otherPairs = prefix.pairs;
}

ScanResult SourceCheck::FeedAndConvert(const PairTable& pairs, std::span<unsigned char> span,
                                       std::size_t held) {
    // The scan reads from the span's start as this check does only when
    // the bytes held are the lead this check waits with.
    const bool same = held == 0 ? m_pending < 0 : held == 1 && m_pending == span[0];
    CheckedPrefix prefix;
    prefix.otherClean = m_otherClean;
    ScanResult clean{0, 0};
    if (same && RulesOf(pairs.Direction()).direction == m_direction)
        clean = ScanChecked(pairs, span.data(), span.size(), prefix);
    if (prefix.clean != 0) {
        const std::uint64_t start = m_offset - held;  // of the span's first byte
        m_pending = -1;
        m_line += prefix.lines;
        if (prefix.lines != 0) m_lineStart = start + prefix.lineStart;
        m_otherClean = prefix.otherClean;
        m_otherPairs += prefix.pairs;
        m_offset = start + prefix.clean;
        if (prefix.clean == span.size()) return clean;
    }
    const std::size_t from = std::max(prefix.clean, held);
    Feed(span.subspan(from));
    const ScanResult rest = Scan(pairs, span.data() + prefix.clean, span.size() - prefix.clean);
    return {prefix.clean + rest.done, clean.fillers + rest.fillers};
}

ScanResult PieceCheck::CheckAndConvert(const PairTable& pairs, std::span<unsigned char> piece,
                                       bool afterLead) {
    const ConversionDirection direction = m_fromStart.m_direction;
    // Read from its second byte too: apart, as this is malformed text anyway.
    if ((afterLead && !piece.empty() && piece[0] >= 0x40) ||
        RulesOf(pairs.Direction()).direction != direction) {
        Check(piece, afterLead);
        return Scan(pairs, piece.data(), piece.size());
    }
    m_size = piece.size();
    m_head = m_size != 0 ? piece[0] : 0;
    m_hasSecond = false;
    m_fromStart = SourceCheck(direction);
    CheckedPrefix prefix;
    const ScanResult clean = ScanChecked(pairs, piece.data(), piece.size(), prefix);
    m_fromStart.TakeClean(prefix);
    if (prefix.clean == piece.size()) return clean;
    // From the first block that is not clean on, byte by byte as before.
    m_fromStart.Feed(piece.subspan(prefix.clean));
    const ScanResult rest = Scan(pairs, piece.data() + prefix.clean, piece.size() - prefix.clean);
    return {prefix.clean + rest.done, clean.fillers + rest.fillers};
}

void SourceCheck::Finish() {
    if (m_pending >= 0) {
        m_piece = nullptr;
        Report(m_offset - 1, static_cast<unsigned>(m_pending), false);
        m_pending = -1;
        m_otherClean = false;
    }
}

}  // namespace ziqiao
