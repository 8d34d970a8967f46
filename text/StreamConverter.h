#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "convert/ConversionTable.h"
#include "convert/PairScan.h"
#include "convert/WordConverter.h"
#include "platform/ReusedRoom.h"
#include "text/TextTypes.h"

namespace ziqiao {

class SourceCheck;

// How the lines of the output are shaped.
enum class LineForm {
    Window,  // as the window writes them: tabs as eight blanks, CR LF, a line added
    Raw,     // every byte that is not part of a pair as it came
};

// One pair of the source as the scan converted it, for the loss report.
struct PairSeen {
    std::uint64_t line;    // from 1, counted by line feeds of the source
    std::uint64_t column;  // from 1, in bytes of the source
    unsigned source;       // lead byte << 8 | trail byte
    unsigned written;
    bool lost;  // became the filler without being the source's ideographic space
};

class PairObserver {
public:
    virtual ~PairObserver() = default;
    virtual void OnPair(const PairSeen& pair) = 0;
};

// Shapes converted bytes as the window writes its lines, in one pass: a
// tab becomes eight blanks, a LF without a CR before it gets one.
// `lastWasCr` says whether the byte before `in` was a CR, and is set for
// the next call. `out` holds 8 bytes per byte of `in`; returns its length.
std::size_t ShapeLines(std::span<const unsigned char> in, unsigned char* out, bool& lastWasCr);

// Converts a source that arrives in pieces of any size and gives the same
// bytes as converting it whole.
//
// The pair scan runs over the source bytes as they are, before lines are
// shaped: a tab, CR or LF can be neither half of a pair, so the pairs are
// the ones the window finds line by line, and no table entry holds a byte
// below 0x40, so shaping afterwards sees the same line ends and tabs. A last
// byte that could begin a pair is held back until the next piece decides.
//
// Memory: one piece plus the bytes held back (one, or by words the longest
// word), and for the window's form an output of at most eight bytes per
// source byte (a piece of tabs).
class StreamConverter {
public:
    static constexpr std::size_t kDefaultPiece = 256 * 1024;

    // Through the code table itself: nothing to build first, for a short
    // source.
    StreamConverter(ConversionTable table, ConversionDirection direction, LineForm form,
                    std::size_t piece = kDefaultPiece);
    // Through a table of every pair that outlives the converter, built once
    // for many sources: faster on a long one, and checked in the same pass.
    StreamConverter(const PairTable& pairs, LineForm form, std::size_t piece = kDefaultPiece);

    // Where the next bytes of the source go: up to its size.
    std::span<unsigned char> Space();
    // Converts the `n` bytes just put into Space(). The result is the output
    // finished so far, valid until the next call.
    std::span<const unsigned char> Convert(std::size_t n);
    // The end of the source: the rest of the output.
    std::span<const unsigned char> Finish();

    // Pairs that became the filler without being the ideographic space.
    std::uint64_t Lost() const { return m_lost; }
    // Told of every pair; slows the conversion, so only for the report.
    void SetObserver(PairObserver* observer);
    // Converts by words rather than pair by pair; before the first piece.
    // The bytes held back between pieces are then at most a word long.
    void SetWords(const WordConverter* words);
    // Feeds each piece to `check`, which outlives the converter, before it
    // is converted; pair by pair without an observer, in the same pass.
    void SetCheck(SourceCheck* check) { m_check = check; }

private:
    void TakePending();
    ScanResult Scan(std::size_t n, bool end);
    StreamConverter(ConversionTable table, const PairTable* pairs, ConversionDirection direction,
                    LineForm form, std::size_t piece);
    ScanResult ScanPairs(std::size_t n);
    std::span<const unsigned char> Shape(std::size_t n);
    void Observe(std::size_t done);

    ConversionTable m_table;  // scanned through when there is no table of every pair
    const PairTable* m_pairs;
    ConversionDirection m_direction;
    LineForm m_form;
    std::size_t m_piece;
    std::size_t m_hold = 1;  // the most bytes held back
    // Kept by the thread for the next file when freed.
    Room m_input;                   // [held bytes] + piece
    Room m_output;                  // the window's form only
    Room m_before;                  // the source as read, for the observer
    std::size_t m_held = 0;         // bytes held back at m_input[0]
    std::size_t m_pendingFrom = 0;  // where the bytes to hold back still are
    std::size_t m_pending = 0;
    const WordConverter* m_words = nullptr;
    bool m_lastWasCr = false;  // the last byte shaped was a carriage return
    std::uint64_t m_lost = 0;

    PairObserver* m_observer = nullptr;
    SourceCheck* m_check = nullptr;
    std::uint64_t m_line = 1;
    std::uint64_t m_offset = 0;     // of m_input[0] in the source
    std::uint64_t m_lineStart = 0;  // offset of the current line's first byte
};

}  // namespace ziqiao
