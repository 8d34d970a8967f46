/*
 * Converts a byte stream piece by piece in one input buffer, carrying what a scan could not finish
 * over to the next piece. The caller fills Space, passes the count to Convert, repeats this to the
 * end of the source and then calls Finish for the held bytes. Scan converts in place and reports
 * pairs to an observer; Shape then expands tabs and line ends into a second buffer in the window's
 * form, or hands back the input buffer in the raw form. A returned span lasts only until the next
 * call that moves or fills the buffers.
 */
#include "StreamConverter.h"

#include <algorithm>
#include <cstring>

#include "LineConverter.h"

namespace ziqiao::cli {
namespace {

// The most output one source byte can make: a tab becomes eight blanks.
constexpr std::size_t kMaxGrowth = 8;

// What Observe needs to recognise a source pair and judge its result; pairs are packed with the
// lead in the high byte.
struct DirectionRules {
    unsigned minTrail;
    unsigned filler;  // of the output set
    unsigned space;   // the source set's own ideographic space
};

DirectionRules RulesOf(ConversionDirection direction) {
    if (direction == ToSimplified)
        return {0x40, big5_to_gb::kFillerLead << 8 | big5_to_gb::kFillerTrail, 0xA140};
    return {0xA1, gb_to_big5::kFillerLead << 8 | gb_to_big5::kFillerTrail, 0xA1A1};
}

}  // namespace

StreamConverter::StreamConverter(ConversionTable table, ConversionDirection direction,
                                 LineForm form, std::size_t piece)
    : m_table(table),
      m_direction(direction),
      m_form(form),
      m_piece(piece == 0 ? 1 : piece),
      m_input(new unsigned char[m_piece + m_hold]) {
    if (m_form == LineForm::Window)
        m_output.reset(new unsigned char[(m_piece + m_hold) * kMaxGrowth + 2]);
}

void StreamConverter::SetObserver(PairObserver* observer) {
    m_observer = observer;
    // The copy is as large as the input buffer, because a scan covers held bytes as well as new
    // ones.
    if (m_observer != nullptr && !m_before) m_before.reset(new unsigned char[m_piece + m_hold]);
}

// Replaces the buffers without copying them, so it belongs before the first Space: held bytes and
// spans already given out would be lost.
void StreamConverter::SetWords(const WordConverter* words) {
    m_words = words;
    // At least one byte of room is kept, for a lead byte whose trail comes with the next piece.
    m_hold = words != nullptr ? std::max<std::size_t>(1, words->MaxHeld()) : 1;
    m_input.reset(new unsigned char[m_piece + m_hold]);
    if (m_form == LineForm::Window)
        m_output.reset(new unsigned char[(m_piece + m_hold) * kMaxGrowth + 2]);
    if (m_before) m_before.reset(new unsigned char[m_piece + m_hold]);
}

// Moves the unfinished tail to the front of the input. Convert leaves this to the next call
// because, in the raw form, the span it returns lies at that same front and would be overwritten.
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

ScanResult StreamConverter::Scan(std::size_t n, bool end) {
    // The scan overwrites its source, so an observer needs the bytes copied first.
    if (m_observer != nullptr) std::memcpy(m_before.get(), m_input.get(), n);
    const ScanResult scan = m_words != nullptr ? m_words->Scan(m_input.get(), n, end)
                            : m_direction == ToSimplified
                                ? ScanToSimplified(m_table, m_input.get(), n)
                                : ScanToTraditional(m_table, m_input.get(), n);
    m_lost += scan.fillers;
    if (m_observer != nullptr) Observe(scan.done);
    return scan;
}

// Needs a Space call before it, which puts the held bytes in front of the new ones. With 1 held
// and 4 new bytes, total is 5; if the scan finishes 4, the byte at offset 4 becomes pending.
std::span<const unsigned char> StreamConverter::Convert(std::size_t n) {
    if (n > m_piece) n = m_piece;
    const std::size_t total = m_held + n;
    const ScanResult scan = Scan(total, false);
    m_pending = total - scan.done;
    m_pendingFrom = scan.done;
    m_held = 0;
    const std::span<const unsigned char> out = Shape(scan.done);
    // Advanced only after the scan, since Observe takes m_offset as the position of the buffer's
    // first byte.
    m_offset += scan.done;
    return out;
}

std::span<const unsigned char> StreamConverter::Finish() {
    // Works whether or not Space was called since the last Convert: the tail is either still
    // pending or already counted in m_held.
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

// m_lastWasCr carries over between calls, so a CR ending one piece and an LF opening the next make
// one line end. Searching single bytes is sound because tab and LF lie below every trail byte.
std::span<const unsigned char> StreamConverter::Shape(std::size_t n) {
    if (m_form == LineForm::Raw) return {m_input.get(), n};

    const unsigned char* p = m_input.get();
    const unsigned char* const end = p + n;
    auto find = [end](const unsigned char* from, unsigned char byte) {
        const void* at = std::memchr(from, byte, static_cast<std::size_t>(end - from));
        return at != nullptr ? static_cast<const unsigned char*>(at) : end;
    };
    // Tabs are rarer than line ends: each is looked for only once passed.
    const unsigned char* lf = find(p, '\n');
    const unsigned char* tab = find(p, '\t');
    unsigned char* o = m_output.get();
    for (;;) {
        const unsigned char* const stop = lf < tab ? lf : tab;
        if (stop != p) {
            const auto length = static_cast<std::size_t>(stop - p);
            std::memcpy(o, p, length);
            o += length;
            m_lastWasCr = stop[-1] == '\r';
        }
        // Tested before the tab, because a search that finds nothing also gives end.
        if (stop == end) break;
        if (stop == tab) {
            // Eight blanks whatever the column: no tab stop is worked out.
            std::memset(o, ' ', 8);
            o += 8;
            m_lastWasCr = false;
            p = tab + 1;
            tab = find(p, '\t');
        } else {
            // A CR directly before the LF is the window's own line end already.
            if (!m_lastWasCr) *o++ = '\r';
            *o++ = '\n';
            m_lastWasCr = false;
            p = lf + 1;
            lf = find(p, '\n');
        }
    }
    return {m_output.get(), static_cast<std::size_t>(o - m_output.get())};
}

// Walks the copy and the converted bytes at the same offsets, which relies on the scan keeping
// each pair in its place.
void StreamConverter::Observe(std::size_t done) {
    const DirectionRules rules = RulesOf(m_direction);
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
        if (b >= 0xA1 && j + 1 < done && before[j + 1] >= rules.minTrail) {
            const unsigned source = b << 8 | before[j + 1];
            const unsigned written = static_cast<unsigned>(after[j]) << 8 | after[j + 1];
            // The column counts bytes from 1: a pair at offset 14 on a line starting at 10 is in
            // column 5. A filler written for the source's own space is not marked as a loss.
            m_observer->OnPair({m_line, m_offset + j - m_lineStart + 1, source, written,
                                written == rules.filler && source != rules.space});
            j += 2;
        } else {
            ++j;
        }
    }
}

}  // namespace ziqiao::cli
