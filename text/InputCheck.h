#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "convert/PairScan.h"
#include "platform/ByteString.h"
#include "text/TextTypes.h"

namespace ziqiao {

// Whether an input is text of the source set: a look at its start, and a
// check of the whole of it as it is read. The verdicts are data; the command
// line words them.

// Why an input would come out as garbage.
enum class Suspicion {
    None,
    Utf8ByteOrderMark,
    Utf16ByteOrderMark,
    Utf8,           // valid multi-byte UTF-8, and not text of the source set
    AlreadyGb2312,  // converting to simplified, but it is GB2312 text
    AlreadyBig5,    // converting to traditional, but it is BIG5 text
};

// How much of an input the check looks at.
inline constexpr std::size_t kCheckedPrefix = 1024 * 1024;

// Looks at the start of an input. `whole` says the sample is all of it; if
// not, a sequence cut at its end counts as complete. Real text of the
// source set raises no alarm: UTF-8 counts only where the sample breaks the
// byte structure of the source set, and the other set only where the sample
// is well-formed in it, holds enough pairs to tell, and (for BIG5 given as
// GB2312) shows pairs that GB2312 text never holds.
Suspicion CheckInput(std::span<const unsigned char> sample, bool whole,
                     ConversionDirection direction);

}  // namespace ziqiao

namespace ziqiao {

class PieceCheck;

// Where the whole of an input leaves its source set: a byte from 0x80 on
// that does not lead a pair of the set (taken with the byte after it, when
// that could be a trail), or a pair that is no code of the set. Fed each
// piece of the input as it is read, before it is converted; real text of
// the set passes whatever the pieces.
class SourceCheck {
public:
    struct Malformed {
        std::uint64_t line;    // from 1, counted by line feeds
        std::uint64_t column;  // from 1, in bytes
        unsigned code;         // the byte, or the two bytes lead first
        bool pair;
    };
    using Observer = std::function<void(const Malformed&)>;

    explicit SourceCheck(ConversionDirection direction);

    void Feed(std::span<const unsigned char> piece);
    // Feeds the bytes of `span` after its first `held`, which were fed
    // before, and converts all of it in place as Scan does: in one pass
    // over what is clean text of the source set.
    ScanResult FeedAndConvert(const PairTable& pairs, std::span<unsigned char> span,
                              std::size_t held);
    // The end of the input: a lead byte still waiting is malformed.
    void Finish();
    // Told of every malformed place, for the report.
    void SetObserver(Observer observer) { m_observer = std::move(observer); }
    // The next piece, checked on its own (on another thread, say): as if it
    // were fed. Not with an observer: a piece keeps only its first place.
    void Join(const PieceCheck& piece);

    std::uint64_t MalformedCount() const { return m_count; }
    const std::optional<Malformed>& First() const { return m_first; }
    // Whether all of it is clean text of the other set, holding some pairs:
    // what the other direction would have converted cleanly.
    bool CleanInOtherSet() const { return m_otherClean && m_otherPairs > 0; }

private:
    friend class PieceCheck;

    // The byte waiting from the piece before with `trail`, the first byte
    // of this one: 2 when they make a pair, else 1.
    std::size_t TakePending(unsigned trail);
    void Report(std::uint64_t offset, unsigned code, bool pair);
    // As if fed the clean bytes the checking scan converted, from a fresh start.
    void TakeClean(const CheckedPrefix& prefix);
    void CountLines(const unsigned char* upTo);

    ConversionDirection m_direction;
    Observer m_observer;
    std::uint64_t m_count = 0;
    std::optional<Malformed> m_first;
    std::uint64_t m_firstOffset = 0;

    // A byte from 0x80 on waiting for the next piece (-1: none).
    int m_pending = -1;
    bool m_otherClean = true;
    std::uint64_t m_otherPairs = 0;

    // Position: lines are counted up to a cursor only when a place is reported.
    std::uint64_t m_offset = 0;  // of the current piece's first byte
    const unsigned char* m_piece = nullptr;
    const unsigned char* m_counted = nullptr;
    std::uint64_t m_line = 1;
    std::uint64_t m_lineStart = 0;
};

// One piece of an input, checked from a fresh start on whatever thread has
// it, to be joined to the check of all before it in order.
//
// Pieces cut as the threaded conversion cuts them (after a byte below 0xA1,
// or at an even offset in a run of bytes all from 0xA1 on) mostly begin
// afresh for the check too: a byte below 0x80 is a trail or alone, and in
// such a run every byte takes the next as its trail, so from a fresh start
// its pairs fall on even offsets. But here any byte from 0x80 on takes the
// next one from 0x40 on as its trail: a byte 0x80..0xA0 before the cut may
// be such a lead, and then the run after it is read one byte on. So when
// the check may still hold the byte before, the piece is also read from its
// second byte, and the join picks the reading that follows.
class PieceCheck {
public:
    explicit PieceCheck(ConversionDirection direction)
        : m_fromStart(direction), m_fromSecond(direction) {}

    // `afterLead`: the check may still hold the byte before the piece.
    void Check(std::span<const unsigned char> piece, bool afterLead);
    // Checks the piece as Check does and converts it in place as Scan does,
    // in one pass over what is clean text of the source set.
    ScanResult CheckAndConvert(const PairTable& pairs, std::span<unsigned char> piece,
                               bool afterLead);

private:
    friend class SourceCheck;

    SourceCheck m_fromStart, m_fromSecond;
    std::size_t m_size = 0;
    unsigned m_head = 0;  // the first byte
    bool m_hasSecond = false;
};

}  // namespace ziqiao
