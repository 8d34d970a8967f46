/*
 * Expands a set's compact lists into look-up arrays and converts text both ways over them.
 * Decoding goes by code slot and encoding by character value, with a sorted list for characters
 * beyond the BMP; four-byte codes are computed from a linear index instead of being stored one by
 * one. The decoder and encoder hold only a reference to the set, so it must outlive them. They
 * keep nothing between calls: an unfinished tail shows in the returned count, and the caller must
 * give it again with the next piece.
 */
#include "convert/sets/DoubleByte.h"

#include <algorithm>
#include <array>

namespace ziqiao {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Linear index of 0x90308130, U+10000; the codes beyond the BMP run in order.
constexpr std::uint32_t kBeyondBmp = 189000;
#include "convert/sets/tables/equivalents.inc"

}  // namespace

DoubleByteSet::DoubleByteSet(const DoubleByteData& data)
    : m_double(126 * kTrails, 0),
      m_bmp(0x10000, 0),
      m_sequences(data.sequences),
      m_fourByte(data.fourByte),
      m_fourByteByValue(data.fourByte.begin(), data.fourByte.end()),
      m_filler(data.filler) {
    // Single codes go in first, as the runs below fill only empty places of m_bmp. An entry under
    // 0x100 there stands for one byte, a higher one for two, and 0 for no code.
    for (const SingleCode& s : data.single) {
        m_single[s.byte - 0x80] = s.value;
        m_bmp[s.value] = s.byte;
    }
    // Runs on across all the runs: `chars` holds one value for each code, in the order of the runs
    // and without gaps.
    std::size_t at = 0;
    for (const CodeRun& run : data.runs) {
        for (unsigned code = run.first; code < run.first + run.count; ++code) {
            const char32_t value = data.chars[at++];
            m_double[Slot(code >> 8, code & 0xFF)] = value;
            // A decode-only code is already in m_double, so it is read; skipping the rest keeps it
            // from ever being written.
            if (std::find(data.decodeOnly.begin(), data.decodeOnly.end(), code) !=
                data.decodeOnly.end())
                continue;
            // The lower code of two for one character.
            if (value < 0x10000) {
                // The first code entered stays, so the runs have to come in ascending order for it
                // to be the lower one.
                if (m_bmp[value] == 0) m_bmp[value] = static_cast<std::uint16_t>(code);
            } else {
                m_beyond.emplace_back(value, static_cast<std::uint16_t>(code));
            }
        }
    }
    // A character another set of the family reads at a code where this set
    // reads its equivalent is written there, not lost (GB2312's ・ in GBK).
    // GB18030 lacks none.
    for (const Equivalent& e : kEquivalents)
        if (m_fourByte.empty() && m_bmp[e.lacked] == 0 && m_bmp[e.written] >= 0x100)
            m_bmp[e.lacked] = m_bmp[e.written];
    // Stable, so of two codes for one character the one entered first stays in front, where the
    // encoder's lower_bound finds it.
    std::stable_sort(m_beyond.begin(), m_beyond.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The slot holds a flag and an index in place of a character; the decoder tests the flag
    // before it takes the entry as a value.
    for (std::size_t i = 0; i < m_sequences.size(); ++i) {
        const CodeSequence& s = m_sequences[i];
        m_double[Slot(s.code >> 8, s.code & 0xFF)] = kSequence | static_cast<char32_t>(i);
    }
    // Only this copy is sorted by value. FourByte searches m_fourByte by index, so that list must
    // arrive sorted by index.
    std::sort(m_fourByteByValue.begin(), m_fourByteByValue.end(),
              [](const FourByteRun& a, const FourByteRun& b) { return a.first < b.first; });
}

// The character at a linear index, or 0 where there is none. Index 189000 gives U+10000, and an
// index past U+10FFFF gives 0.
char32_t DoubleByteSet::FourByte(std::uint32_t index) const {
    if (index >= kBeyondBmp) {
        const std::uint32_t value = index - kBeyondBmp + 0x10000;
        return value <= 0x10FFFF ? value : 0;
    }
    auto run = std::upper_bound(m_fourByte.begin(), m_fourByte.end(), index,
                                [](std::uint32_t i, const FourByteRun& r) { return i < r.index; });
    // upper_bound gives the first run that starts after the index, so the candidate is the one
    // before it; an index in the gap behind that run has no character.
    if (run == m_fourByte.begin()) return 0;
    --run;
    return index < run->index + run->count ? run->first + (index - run->index) : 0;
}

// The inverse of FourByte. It does not check for surrogates or values above U+10FFFF; the callers
// do so with IsScalar.
bool DoubleByteSet::FourByteOf(char32_t value, unsigned char out[4]) const {
    std::uint32_t index = 0;
    if (value >= 0x10000) {
        index = value - 0x10000 + kBeyondBmp;
    } else {
        auto run = std::upper_bound(m_fourByteByValue.begin(), m_fourByteByValue.end(), value,
                                    [](char32_t v, const FourByteRun& r) { return v < r.first; });
        if (run == m_fourByteByValue.begin()) return false;
        --run;
        if (value >= run->first + run->count) return false;
        index = run->index + (value - run->first);
    }
    // Takes the index apart from the last byte to the first, in digits of base 10, 126 and 10. For
    // U+10000, 189000 leaves 0, 0, 0 and 15, which gives 90 30 81 30.
    out[3] = static_cast<unsigned char>(0x30 + index % 10);
    index /= 10;
    out[2] = static_cast<unsigned char>(0x81 + index % 126);
    index /= 126;
    out[1] = static_cast<unsigned char>(0x30 + index % 10);
    out[0] = static_cast<unsigned char>(0x81 + index / 10);
    return true;
}

class DoubleByteDecoder final : public Decoder {
public:
    explicit DoubleByteDecoder(const DoubleByteSet& set) : m_set(set) {}

    std::size_t Decode(std::span<const unsigned char> in, bool end, std::u32string& out,
                       std::vector<BadCode>& bad) override {
        const std::size_t n = in.size();
        const std::size_t base = out.size();
        // No code gives more values than it has bytes.
        out.resize(base + n);
        char32_t* o = out.data() + base;
        char32_t* const start = o;
        // The index recorded is a place in the whole of `out`, including what it held before this
        // call.
        auto reject = [&](std::uint32_t code, unsigned length) {
            bad.push_back({base + static_cast<std::size_t>(o - start), code, length});
            *o++ = kReplacement;
        };
        std::size_t i = 0;
        while (i < n) {
            const unsigned b = in[i];
            if (b < 0x80) {
                const std::size_t run = WidenAscii(in.data() + i, n - i, o);
                o += run;
                i += run;
                continue;
            }
            // Asked before the checks on lead bytes, so a set can give even 0x80 or 0xFF a
            // character of its own.
            if (const char32_t s = m_set.m_single[b - 0x80]; s != 0) {
                *o++ = s;
                ++i;
                continue;
            }
            if (b == 0x80 || b == 0xFF) {
                reject(b, 1);
                ++i;
                continue;
            }
            if (i + 1 == n) {
                // The lead byte stays unconsumed for the next piece; at the end of the input it is
                // a bad code by itself.
                if (!end) break;
                reject(b, 1);
                ++i;
                continue;
            }
            const unsigned c = in[i + 1];
            // A digit as second byte marks a four-byte code, and only in a set that has such runs.
            if (!m_set.m_fourByte.empty() && c >= 0x30 && c <= 0x39) {
                if (i + 4 > n && !end) break;
                // At the end of the input missing bytes read as 0, which fails the range test
                // below, so a cut-off code is rejected and not read past the span.
                const unsigned d = i + 2 < n ? in[i + 2] : 0;
                const unsigned e = i + 3 < n ? in[i + 3] : 0;
                if (d >= 0x81 && d <= 0xFE && e >= 0x30 && e <= 0x39) {
                    // The bytes are digits of base 126, 10, 126 and 10: 90 30 81 30 gives 15, then
                    // 150, 18900 and 189000.
                    const std::uint32_t index =
                        (((b - 0x81) * 10 + (c - 0x30)) * 126 + (d - 0x81)) * 10 + (e - 0x30);
                    if (const char32_t v = m_set.FourByte(index); v != 0)
                        *o++ = v;
                    else
                        reject(b << 24 | c << 16 | d << 8 | e, 4);
                    i += 4;
                    continue;
                }
                // Only the lead byte is dropped; the digit after it is read again as ASCII.
                reject(b, 1);
                ++i;
                continue;
            }
            if (c < 0x40 || c == 0xFF) {
                // A lone lead byte: what follows is read on its own.
                reject(b, 1);
                ++i;
                continue;
            }
            const char32_t v = m_set.m_double[DoubleByteSet::Slot(b, c)];
            if (v == 0) {
                // Here the second byte is in the range of trail bytes, so the pair is consumed
                // whole and gives one U+FFFD.
                reject(b << 8 | c, 2);
            } else if (v & DoubleByteSet::kSequence) {
                const CodeSequence& s = m_set.m_sequences[v & ~DoubleByteSet::kSequence];
                *o++ = s.first;
                *o++ = s.second;
            } else {
                *o++ = v;
            }
            i += 2;
        }
        // Cuts off the room not used, as most codes give fewer values than they have bytes.
        out.resize(base + static_cast<std::size_t>(o - start));
        return i;
    }

private:
    const DoubleByteSet& m_set;
};

class DoubleByteEncoder final : public Encoder {
public:
    explicit DoubleByteEncoder(const DoubleByteSet& set) : m_set(set) {}

    std::size_t Encode(std::u32string_view in, bool end, std::string& out,
                       std::vector<std::uint32_t>& lost) override {
        const std::size_t n = in.size();
        const std::size_t base = out.size();
        // Four bytes is the longest code and the filler takes two, so the writes through `o` need
        // no check of their own.
        out.resize(base + 4 * n);
        char* o = out.data() + base;
        std::size_t i = 0;
        for (; i < n; ++i) {
            const char32_t v = in[i];
            if (v < 0x80) {
                const std::size_t run = NarrowAscii(in.data() + i, n - i, o);
                o += run;
                // The loop's own ++i makes the last step of the run.
                i += run - 1;
                continue;
            }
            // These two letters are the only ones tried as the start of a pair; a sequence that
            // began with another would be read but not written.
            if (!m_set.m_sequences.empty() && (v == 0xCA || v == 0xEA)) {
                // The next piece may bring the second character, so the letter waits. At the end 0
                // stands in for it, and the letter is written by its own code.
                if (i + 1 == n && !end) break;
                if (const std::uint16_t code = Sequence(v, i + 1 < n ? in[i + 1] : 0); code) {
                    *o++ = static_cast<char>(code >> 8);
                    *o++ = static_cast<char>(code & 0xFF);
                    // Passes over the second character, which the code already covers.
                    ++i;
                    continue;
                }
            }
            const std::uint16_t code = Code(v);
            if (code >= 0x100) {
                *o++ = static_cast<char>(code >> 8);
                *o++ = static_cast<char>(code & 0xFF);
                continue;
            }
            if (code != 0) {
                *o++ = static_cast<char>(code);
                continue;
            }
            unsigned char four[4];
            // Tried last, so a character with a one- or two-byte code never gets the longer form.
            if (!m_set.m_fourByte.empty() && IsScalar(v) && m_set.FourByteOf(v, four)) {
                for (unsigned char byte : four) *o++ = static_cast<char>(byte);
                continue;
            }
            // The index counts within this call's `in`, so a caller that works in pieces has to
            // add its own offset.
            lost.push_back(static_cast<std::uint32_t>(i));
            *o++ = static_cast<char>(m_set.m_filler >> 8);
            *o++ = static_cast<char>(m_set.m_filler & 0xFF);
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return i;
    }

    // Follows the same steps as Encode for a single value, so a change to one belongs in the
    // other. A character written at its equivalent's code counts as held too.
    bool Holds(char32_t v) const override {
        if (v < 0x80 || Code(v) != 0) return true;
        unsigned char four[4];
        return !m_set.m_fourByte.empty() && IsScalar(v) && m_set.FourByteOf(v, four);
    }

private:
    static bool IsScalar(char32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

    std::uint16_t Code(char32_t v) const {
        if (v < 0x10000) return m_set.m_bmp[v];
        // The binary search relies on the constructor having sorted m_beyond by character.
        auto it = std::lower_bound(m_set.m_beyond.begin(), m_set.m_beyond.end(), v,
                                   [](const auto& entry, char32_t x) { return entry.first < x; });
        return it != m_set.m_beyond.end() && it->first == v ? it->second : 0;
    }

    // Returns 0 where the two characters have no joint code; Encode then writes the first one
    // alone.
    std::uint16_t Sequence(char32_t first, char32_t second) const {
        for (const CodeSequence& s : m_set.m_sequences)
            if (s.first == first && s.second == second) return s.code;
        return 0;
    }

    const DoubleByteSet& m_set;
};

std::unique_ptr<Decoder> DoubleByteSet::MakeDecoder() const {
    return std::make_unique<DoubleByteDecoder>(*this);
}

std::unique_ptr<Encoder> DoubleByteSet::MakeEncoder() const {
    return std::make_unique<DoubleByteEncoder>(*this);
}

}  // namespace ziqiao
