#include "text/StreamConverter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/Direction.h"
#include "convert/PairScan.h"
#include "text/InputCheck.h"

namespace ziqiao {
namespace {

// The most output one source byte can make: a tab becomes eight blanks.
constexpr std::size_t kMaxGrowth = 8;

}  // namespace

StreamConverter::StreamConverter(ConversionTable table, ConversionDirection direction,
                                 LineForm form, std::size_t piece)
    : StreamConverter(table, nullptr, RulesOf(direction).direction, form, piece) {}

StreamConverter::StreamConverter(const PairTable& pairs, LineForm form, std::size_t piece)
    : StreamConverter(nullptr, &pairs, pairs.Direction(), form, piece) {}

StreamConverter::StreamConverter(ConversionTable table, const PairTable* pairs,
                                 ConversionDirection direction, LineForm form, std::size_t piece)
    : m_table(table),
      m_pairs(pairs),
      m_direction(direction),
      m_form(form),
      m_piece(piece == 0 ? 1 : piece),
      m_input(TakeRoom(m_piece + m_hold)) {
    if (m_form == LineForm::Window) m_output = TakeRoom((m_piece + m_hold) * kMaxGrowth + 2);
}

void StreamConverter::SetObserver(PairObserver* observer) {
    m_observer = observer;
    if (m_observer != nullptr && !m_before) m_before = TakeRoom(m_piece + m_hold);
}

void StreamConverter::SetWords(const WordConverter* words) {
    m_words = words;
    m_hold = words != nullptr ? std::max<std::size_t>(1, words->MaxHeld()) : 1;
    m_input = TakeRoom(m_piece + m_hold);
    if (m_form == LineForm::Window) m_output = TakeRoom((m_piece + m_hold) * kMaxGrowth + 2);
    if (m_before) m_before = TakeRoom(m_piece + m_hold);
}

void StreamConverter::TakePending() {
    if (m_pending == 0) return;
    std::memmove(m_input.get(), m_input.get() + m_pendingFrom, m_pending);
    m_held = m_pending;
    m_pending = 0;
}

std::span<unsigned char> StreamConverter::Space() {
    TakePending();
    return {m_input.get() + m_held, m_piece};
}

ScanResult StreamConverter::ScanPairs(std::size_t n) {
    unsigned char* data = m_input.get();
    return m_pairs != nullptr ? ziqiao::Scan(*m_pairs, data, n)
                              : RulesOf(m_direction).scan(m_table, data, n);
}

ScanResult StreamConverter::Scan(std::size_t n, bool end) {
    if (m_observer != nullptr) std::memcpy(m_before.get(), m_input.get(), n);
    const bool apart = m_words != nullptr || m_observer != nullptr || m_pairs == nullptr;
    if (m_check != nullptr && !end && apart) m_check->Feed({m_input.get() + m_held, n - m_held});
    const ScanResult scan = m_words != nullptr ? m_words->Scan(m_input.get(), n, end)
                            : m_check != nullptr && !apart && !end
                                ? m_check->FeedAndConvert(*m_pairs, {m_input.get(), n}, m_held)
                                : ScanPairs(n);
    m_lost += scan.fillers;
    if (m_observer != nullptr) Observe(scan.done);
    return scan;
}

std::span<const unsigned char> StreamConverter::Convert(std::size_t n) {
    if (n > m_piece) n = m_piece;
    const std::size_t total = m_held + n;
    const ScanResult scan = Scan(total, false);
    m_pending = total - scan.done;
    m_pendingFrom = scan.done;
    m_held = 0;
    const std::span<const unsigned char> out = Shape(scan.done);
    m_offset += scan.done;
    return out;
}

std::span<const unsigned char> StreamConverter::Finish() {
    TakePending();
    const std::size_t held = m_held;
    m_held = 0;
    // Words held back end here. A byte held back by the pair scan is a lead
    // byte without a trail: it stays as it is.
    if (m_words != nullptr && held != 0) Scan(held, true);
    m_offset += held;
    if (m_form == LineForm::Raw) return {m_input.get(), held};

    const std::size_t shaped = Shape(held).size();
    unsigned char* out = m_output.get();
    std::size_t length = shaped;
    // The line feed the window appends to what it read.
    if (!m_lastWasCr) out[length++] = '\r';
    out[length++] = '\n';
    m_lastWasCr = false;
    return {out, length};
}

std::span<const unsigned char> StreamConverter::Shape(std::size_t n) {
    if (m_form == LineForm::Raw) return {m_input.get(), n};
    const std::size_t length = ShapeLines({m_input.get(), n}, m_output.get(), m_lastWasCr);
    return {m_output.get(), length};
}

std::size_t ShapeLines(std::span<const unsigned char> in, unsigned char* out, bool& lastWasCr) {
    const unsigned char* p = in.data();
    const unsigned char* const begin = p;
    const unsigned char* const end = p + in.size();
    unsigned char* o = out;
    // A tab or a line feed at p: what the window makes of it.
    const auto special = [&] {
        if (*p == '\t') {
            std::memcpy(o, "        ", 8);
            o += 8;
        } else {
            // A CR directly before the LF is the window's own line end already.
            const bool cr = p != begin ? p[-1] == '\r' : lastWasCr;
            if (!cr) *o++ = '\r';
            *o++ = '\n';
        }
        ++p;
    };
#if defined(__SSE2__)
    // Sixteen bytes copied at a time up to the next tab or line feed. The
    // copy may run past what is kept, but never past 8 bytes out per byte
    // in, since 16 more bytes are still to come.
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lf))));
        if (found == 0) {
            p += 16;
            o += 16;
            continue;
        }
        const auto at = static_cast<unsigned>(std::countr_zero(found));
        p += at;
        o += at;
        special();
    }
#endif
    while (p != end) {
        if (*p == '\t' || *p == '\n') {
            special();
        } else {
            *o++ = *p++;
        }
    }
    if (end != begin) lastWasCr = end[-1] == '\r';
    return static_cast<std::size_t>(o - out);
}

void StreamConverter::Observe(std::size_t done) {
    const DirectionRules& rules = RulesOf(m_direction);
    const unsigned char* before = m_before.get();
    const unsigned char* after = m_input.get();
    std::size_t j = 0;
    while (j < done) {
        const unsigned b = before[j];
        if (b == '\n') {
            ++m_line;
            m_lineStart = m_offset + j + 1;
            ++j;
            continue;
        }
        // The scan's own pair test; it never ends a finished span inside a pair.
        if (b >= rules.minLead && j + 1 < done && before[j + 1] >= rules.minTrail) {
            const unsigned source = b << 8 | before[j + 1];
            const unsigned written = static_cast<unsigned>(after[j]) << 8 | after[j + 1];
            m_observer->OnPair({m_line, m_offset + j - m_lineStart + 1, source, written,
                                written == rules.filler && source != rules.space});
            j += 2;
        } else {
            ++j;
        }
    }
}

}  // namespace ziqiao
