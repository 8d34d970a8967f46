#include "convert/sets/Pivot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "convert/sets/Utf8Sequence.h"

namespace ziqiao {
namespace {

// The line feeds of `in`, eight bytes at a time: the byte sums of each
// word's marks are added up before they can overflow.
std::uint64_t LineFeeds(const unsigned char* in, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kLow = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t count = 0;
    std::size_t i = 0;
    while (i + 8 <= n) {
        std::uint64_t sums = 0;
        for (int k = 0; k < 255 && i + 8 <= n; ++k, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            const std::uint64_t t = word ^ (kOnes * '\n');
            // The high bit of each byte that was a line feed, exactly.
            sums += ~(((t & kLow) + kLow) | t | kLow) >> 7;
        }
        count += (sums & 0x00FF00FF00FF00FFu) * 0x0001000100010001u >> 48;
        count += ((sums >> 8) & 0x00FF00FF00FF00FFu) * 0x0001000100010001u >> 48;
    }
    return count + static_cast<std::uint64_t>(std::count(in + i, in + n, '\n'));
}

void Advance(SourcePlace& place, char32_t value) {
    if (value == U'\n') {
        ++place.line;
        place.column = 1;
    } else {
        ++place.column;
    }
}

}  // namespace

struct PivotConverter::Copier {
    Copier() = default;
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;
    virtual ~Copier() = default;
    // The bytes at the start of `in` made of copied codes.
    virtual std::size_t Prefix(const unsigned char* in, std::size_t n) const = 0;
    // Whether the `n` bytes at `in`, after the copied ones, are the start of
    // a code that the next piece may complete, which the decoder would hold.
    virtual bool Begun(const unsigned char* in, std::size_t n) const = 0;
    // How many values the copied codes of `in` decode to.
    virtual std::uint64_t Values(const unsigned char* in, std::size_t n) const = 0;
};

namespace {

// For a pair of legacy sets, each code of the source that decodes to one
// value the output set writes back as the same bytes, found by running the
// source's decoder and the output's encoder over every code.
struct CopyTable final : PivotConverter::Copier {
    std::array<bool, 128> single{};  // 0x80..0xFF, copied alone
    std::array<bool, 128> lead{};    // begins a longer code
    // By the two bytes, first byte highest: one lookup, no range checks.
    std::vector<std::uint8_t> pair = std::vector<std::uint8_t>(0x10000);

    static std::size_t Slot(unsigned lead, unsigned trail) { return lead << 8 | trail; }

    CopyTable(SetId from, SetId to) {
        const std::unique_ptr<Decoder> decoder = MakeDecoder(from);
        const std::unique_ptr<Encoder> encoder = MakeEncoder(to);
        std::u32string values;
        std::vector<BadCode> bad;
        std::string bytes;
        std::vector<std::uint32_t> lost;
        // A code the encoder holds for what follows is not copied.
        auto same = [&](const unsigned char* code, std::size_t length) {
            values.clear();
            bad.clear();
            if (decoder->Decode({code, length}, true, values, bad) != length || !bad.empty() ||
                values.size() != 1)
                return false;
            bytes.clear();
            lost.clear();
            return encoder->Encode(values, false, bytes, lost) == 1 && lost.empty() &&
                   bytes.size() == length && std::memcmp(bytes.data(), code, length) == 0;
        };
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const unsigned char code[2] = {static_cast<unsigned char>(b), 0};
            single[b - 0x80] = same(code, 1);
            values.clear();
            lead[b - 0x80] = decoder->Decode({code, 1}, false, values, bad) == 0;
        }
        for (unsigned b = 0x81; b <= 0xFE; ++b)
            if (lead[b - 0x80])
                for (unsigned c = 0x40; c <= 0xFE; ++c) {
                    const unsigned char code[2] = {static_cast<unsigned char>(b),
                                                   static_cast<unsigned char>(c)};
                    pair[Slot(b, c)] = same(code, 2);
                }
    }

    // Only where nearly every code of the source copies is the check worth
    // its cost (Big5-HKSCS writes 264 of BIG5's codes otherwise): elsewhere
    // most pieces would go through Unicode after it.
    bool Worth(SetId from) const {
        const std::unique_ptr<Decoder> decoder = MakeDecoder(from);
        std::size_t codes = 0, copied = 0;
        std::u32string values;
        std::vector<BadCode> bad;
        for (unsigned b = 0x81; b <= 0xFE; ++b)
            for (unsigned c = 0x40; lead[b - 0x80] && c <= 0xFE; ++c) {
                const unsigned char code[2] = {static_cast<unsigned char>(b),
                                               static_cast<unsigned char>(c)};
                values.clear();
                bad.clear();
                decoder->Decode({code, 2}, true, values, bad);
                if (!bad.empty()) continue;
                ++codes;
                copied += pair[Slot(b, c)];
            }
        return codes > 0 && copied * 100 >= codes * 98;
    }

    std::size_t Prefix(const unsigned char* in, std::size_t n) const override {
        std::size_t i = 0;
        const std::uint8_t* const codes = pair.data();
        while (i < n) {
            // Text of one script is mostly two-byte codes in a row: four at
            // a time, by loads that do not wait on each other.
            while (i + 8 <= n &&
                   (codes[Slot(in[i], in[i + 1])] & codes[Slot(in[i + 2], in[i + 3])] &
                    codes[Slot(in[i + 4], in[i + 5])] & codes[Slot(in[i + 6], in[i + 7])]))
                i += 8;
            // And ASCII, sixteen bytes at a time.
            for (std::uint64_t a, b; i + 16 <= n; i += 16) {
                std::memcpy(&a, in + i, 8);
                std::memcpy(&b, in + i + 8, 8);
                if ((a | b) & 0x8080808080808080u) break;
            }
            if (i == n) break;
            const unsigned b = in[i];
            if (b < 0x80 || single[b - 0x80])
                ++i;
            else if (i + 1 < n && codes[Slot(b, in[i + 1])])
                i += 2;
            else
                break;
        }
        return i;
    }

    bool Begun(const unsigned char* in, std::size_t n) const override {
        return n == 1 && lead[in[0] - 0x80];
    }

    std::uint64_t Values(const unsigned char* in, std::size_t n) const override {
        std::uint64_t values = 0;
        for (std::size_t i = 0; i < n; ++values)
            i += in[i] < 0x80 || single[in[i] - 0x80u] ? 1u : 2u;
        return values;
    }
};

// UTF-8 to itself: every valid sequence is copied, as the strict decoder
// takes them (no overlong forms, surrogates or values beyond U+10FFFF).
struct Utf8Copier final : PivotConverter::Copier {
    // The length of the sequence at `in` (of `n` bytes) when it is valid;
    // 0 when it is not, or not yet whole.
    static unsigned Sequence(const unsigned char* in, std::size_t n, bool& begun) {
        return Utf8SequenceLength(in, n, begun);
    }

    std::size_t Prefix(const unsigned char* in, std::size_t n) const override {
        std::size_t i = 0;
        while (i < n) {
            // Most hanzi: three bytes whose lead allows any continuation.
            while (i + 3 <= n && in[i] >= 0xE1 && in[i] <= 0xEC && (in[i + 1] & 0xC0) == 0x80 &&
                   (in[i + 2] & 0xC0) == 0x80)
                i += 3;
            for (std::uint64_t a, b; i + 16 <= n; i += 16) {
                std::memcpy(&a, in + i, 8);
                std::memcpy(&b, in + i + 8, 8);
                if ((a | b) & 0x8080808080808080u) break;
            }
            if (i == n) break;
            if (in[i] < 0x80) {
                ++i;
                continue;
            }
            bool begun = false;
            const unsigned length = Sequence(in + i, n - i, begun);
            if (length == 0) break;
            i += length;
        }
        return i;
    }

    bool Begun(const unsigned char* in, std::size_t n) const override {
        bool begun = false;
        return Sequence(in, n, begun) == 0 && begun;
    }

    std::uint64_t Values(const unsigned char* in, std::size_t n) const override {
        // Each value has one byte that is not a continuation.
        std::uint64_t continuations = 0;
        for (std::size_t i = 0; i < n; ++i) continuations += (in[i] & 0xC0) == 0x80;
        return n - continuations;
    }
};

bool IsLegacy(SetId set) { return set != SetId::Utf8 && set != SetId::Utf16; }

// Built once per pair, on first use, shared by every converter.
const PivotConverter::Copier* CopierOf(SetId from, SetId to) {
    constexpr std::size_t kSets = std::size(kAllSets);
    static std::array<std::once_flag, kSets * kSets> once;
    static std::array<std::unique_ptr<CopyTable>, kSets * kSets> tables;
    if (from == SetId::Utf8 && to == SetId::Utf8) {
        static const Utf8Copier utf8;
        return &utf8;
    }
    if (!IsLegacy(from) || !IsLegacy(to)) return nullptr;
    const std::size_t at = static_cast<std::size_t>(from) * kSets + static_cast<std::size_t>(to);
    std::call_once(once[at], [&] {
        auto table = std::make_unique<CopyTable>(from, to);
        if (table->Worth(from)) tables[at] = std::move(table);
    });
    return tables[at].get();
}

}  // namespace

PivotConverter::PivotConverter(SetId from, SetId to, ScriptStage* stage, bool copy)
    : m_copy(copy && stage == nullptr ? CopierOf(from, to) : nullptr),
      m_fromSet(from),
      m_toSet(to),
      m_decoder(MakeDecoder(from)),
      m_encoder(MakeEncoder(to)),
      m_stage(stage) {}

void PivotConverter::Restart() {
    // A decoder and an encoder may hold a byte order or a code begun.
    m_decoder = MakeDecoder(m_fromSet);
    m_encoder = MakeEncoder(m_toSet);
    m_bytes.clear();
    m_heldBytes = 0;
    m_values.clear();
    m_staged.clear();
    m_from.clear();
    m_badCodes.clear();
    m_lostAt.clear();
    m_out.clear();
    m_copied = {};
    m_lostValues.clear();
    m_observer = nullptr;
    m_lost = m_bad = 0;
    m_firstBadPlace = {};
    m_firstBadCode = 0;
    m_firstBadLength = 0;
    m_place = {};
    m_valuePlaces.clear();
    m_stagedPlaces.clear();
}

std::span<const unsigned char> PivotConverter::Convert(std::span<const unsigned char> piece) {
    return Run(piece, false);
}

// The whole piece, when every code of it copies: the same bytes, places
// and counts as through Unicode. Else nothing is changed.
bool PivotConverter::Copy(std::span<const unsigned char> piece, bool end) {
    std::span<const unsigned char> bytes = piece;
    if (m_heldBytes > 0) {
        m_bytes.resize(m_heldBytes);
        m_bytes.insert(m_bytes.end(), piece.begin(), piece.end());
        bytes = m_bytes;
    }
    const std::size_t used = m_copy->Prefix(bytes.data(), bytes.size());
    const std::size_t rest = bytes.size() - used;
    // A lead byte at the end waits for the next piece, as the decoder leaves it.
    if (rest > 0 && (end || !m_copy->Begun(bytes.data() + used, rest))) return false;

    const auto* begin = bytes.data();
    const std::uint64_t lines = LineFeeds(begin, used);
    if (lines == 0) {
        m_place.column += m_copy->Values(begin, used);
    } else {
        // A line feed is never part of a longer code.
        const auto* last = begin + used;
        while (last[-1] != '\n') --last;
        m_place.line += lines;
        m_place.column = m_copy->Values(last, static_cast<std::size_t>(begin + used - last)) + 1;
    }
    if (m_heldBytes > 0 || rest > 0) {
        m_out.assign(reinterpret_cast<const char*>(begin), used);
        m_bytes.assign(begin + used, begin + bytes.size());
        m_heldBytes = m_bytes.size();
    } else {
        m_out.clear();
        m_copied = bytes;
    }
    return true;
}

std::span<const unsigned char> PivotConverter::Finish() { return Run({}, true); }

namespace {

// A place of a part that began at `start`, in the whole.
SourcePlace After(SourcePlace start, SourcePlace place) {
    if (place.line == 1) return {start.line, start.column + place.column - 1};
    return {start.line + place.line - 1, place.column};
}

}  // namespace

void PivotConverter::Join(const PivotConverter& next) {
    if (m_bad == 0 && next.m_bad > 0) {
        m_firstBadPlace = After(m_place, next.m_firstBadPlace);
        m_firstBadCode = next.m_firstBadCode;
        m_firstBadLength = next.m_firstBadLength;
    }
    m_bad += next.m_bad;
    m_lost += next.m_lost;
    for (const auto& [value, count] : next.m_lostValues) m_lostValues[value] += count;
    m_place = After(m_place, next.m_place);
}

std::uint64_t PivotConverter::KeptBy(SetId set) const {
    const std::unique_ptr<Encoder> wider = MakeEncoder(set);
    std::uint64_t kept = 0;
    for (const auto& [value, count] : m_lostValues)
        if (value != 0xFFFD && wider->Holds(value)) kept += count;
    return kept;
}

std::span<const unsigned char> PivotConverter::Run(std::span<const unsigned char> piece, bool end) {
    if (m_copy != nullptr && m_observer == nullptr && m_values.empty() && m_staged.empty()) {
        m_copied = {};
        if (Copy(piece, end))
            return m_copied.empty()
                       ? std::span<const unsigned char>(
                             reinterpret_cast<const unsigned char*>(m_out.data()), m_out.size())
                       : m_copied;
    }
    m_out.clear();
    std::span<const unsigned char> bytes = piece;
    if (m_heldBytes > 0) {
        m_bytes.resize(m_heldBytes);
        m_bytes.insert(m_bytes.end(), piece.begin(), piece.end());
        bytes = m_bytes;
    }
    const std::size_t first = m_values.size();
    m_badCodes.clear();
    const std::size_t used = m_decoder->Decode(bytes, end, m_values, m_badCodes);
    // The place of each new value: kept under an observer, else only
    // counted past, and found again for the first bad code.
    const SourcePlace start = m_place;
    if (m_observer != nullptr) {
        for (std::size_t i = first; i < m_values.size(); ++i) {
            m_valuePlaces.push_back(m_place);
            Advance(m_place, m_values[i]);
        }
    } else {
        // Only the line feeds and the values after the last one count.
        const auto begin = m_values.begin() + static_cast<std::ptrdiff_t>(first);
        const auto lines = static_cast<std::uint64_t>(std::count(begin, m_values.end(), U'\n'));
        if (lines == 0) {
            m_place.column += m_values.size() - first;
        } else {
            m_place.line += lines;
            const auto last = std::find(m_values.rbegin(), m_values.rend(), U'\n');
            m_place.column = static_cast<std::uint64_t>(last - m_values.rbegin()) + 1;
        }
    }
    for (const BadCode& bad : m_badCodes) {
        SourcePlace place = start;
        if (m_observer != nullptr) {
            place = m_valuePlaces[bad.at];
            m_observer->OnBad(place, bad.code, bad.length);
        } else if (m_bad == 0) {
            for (std::size_t i = first; i < bad.at; ++i) Advance(place, m_values[i]);
        }
        if (m_bad++ == 0) {
            m_firstBadPlace = place;
            m_firstBadCode = bad.code;
            m_firstBadLength = bad.length;
        }
    }
    // What the next piece completes stays.
    if (m_heldBytes > 0)
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(used));
    else
        m_bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
    m_heldBytes = m_bytes.size();

    const std::size_t staged = m_staged.size();
    if (m_stage != nullptr) {
        m_from.clear();
        const std::size_t consumed = m_stage->Convert(m_values, end, m_staged, m_from);
        if (m_observer != nullptr) {
            for (std::size_t j = staged; j < m_staged.size(); ++j)
                m_stagedPlaces.push_back(m_valuePlaces[m_from[j - staged]]);
            m_valuePlaces.erase(m_valuePlaces.begin(),
                                m_valuePlaces.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
        m_values.erase(0, consumed);
    } else {
        if (m_staged.empty())
            m_staged.swap(m_values);
        else
            m_staged += m_values;
        m_values.clear();
        if (m_observer != nullptr) {
            m_stagedPlaces.insert(m_stagedPlaces.end(), m_valuePlaces.begin(), m_valuePlaces.end());
            m_valuePlaces.clear();
        }
    }

    m_lostAt.clear();
    const std::size_t encoded = m_encoder->Encode(m_staged, end, m_out, m_lostAt);
    for (const std::uint32_t at : m_lostAt) {
        ++m_lost;
        ++m_lostValues[m_staged[at]];
        if (m_observer != nullptr) m_observer->OnLost(m_stagedPlaces[at], m_staged[at]);
    }
    m_staged.erase(0, encoded);
    if (m_observer != nullptr)
        m_stagedPlaces.erase(m_stagedPlaces.begin(),
                             m_stagedPlaces.begin() + static_cast<std::ptrdiff_t>(encoded));
    return {reinterpret_cast<const unsigned char*>(m_out.data()), m_out.size()};
}

}  // namespace ziqiao
