#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cli/InputCheck.h"
#include "convert/ConversionTable.h"
#include "convert/WordConverter.h"
#include "text/StreamConverter.h"
#include "text/TextTypes.h"

namespace ziqiao::cli {

// Converts one source as StreamConverter does, byte for byte and loss for
// loss, on several threads: the caller's thread reads pieces, `workers`
// threads convert them, one thread writes them in order.
//
// A piece ends after a byte below 0xA1, which no pair continues from: it
// is either the trail of the pair before it or a byte alone, so the scan
// begins afresh after it whatever came before. A piece without such a byte
// is all lead-capable bytes from a fresh start: its pairs fall on even
// offsets, and it is cut at one. What the shaping needs of the piece before,
// whether it ended in a CR, is known when the piece is cut.
//
// Memory: workers + 2 pieces (at most 10), each its input and, in the
// window's form, an output of twice its size (a piece that needs more is
// written in parts); a piece's worth of carried bytes; the table of every
// pair (128 KiB). With 8 workers: 2.8 MiB raw, 7.8 MiB in the window's form.
// An inspector keeps what it found for each piece in flight, no more.
class ParallelConverter {
public:
    static constexpr std::size_t kDefaultPiece = 256 * 1024;

    // Fills up to `count` bytes; 0 at the end. Failures throw.
    using Read = std::function<std::size_t(unsigned char* buffer, std::size_t count)>;
    // Writes all of the bytes; failures throw.
    using Write = std::function<void(std::span<const unsigned char> bytes)>;
    // Told how many bytes were read so far, on the caller's thread.
    using Progress = std::function<void(std::uint64_t total)>;

    // Looks at each piece on its converter's thread as it converts it in
    // place, and takes what it found on the writer's thread, piece after
    // piece in source order. Only Begin may throw, and only std::bad_alloc:
    // then the run gives nothing, as without its buffers.
    class Inspector {
    public:
        virtual ~Inspector() = default;
        // Before anything is read: the pieces in flight, at most.
        virtual void Begin(std::size_t slots) = 0;
        // `slot` is the piece's room, below `slots`, until it is taken.
        // `afterLead`: a reading that takes any byte from 0x80 on as a lead
        // of the byte after it (from 0x40 on) may still hold the byte
        // before the piece; otherwise it begins afresh there. Converts the
        // piece as Scan does through `pairs`.
        virtual ScanResult Inspect(std::size_t slot, std::span<unsigned char> piece, bool afterLead,
                                   const PairTable& pairs) = 0;
        // The same without converting, by words: `piece` is the part of the
        // piece not seen with the one before.
        virtual void Check(std::size_t slot, std::span<const unsigned char> piece,
                           bool afterLead) = 0;
        virtual void Take(std::size_t slot) = 0;
    };

    ParallelConverter(ConversionTable table, ConversionDirection direction, LineForm form,
                      unsigned workers, std::size_t piece = 0);
    // Through a table of every pair that outlives the converter.
    ParallelConverter(const PairTable& pairs, LineForm form, unsigned workers,
                      std::size_t piece = 0);

    // Reads the source to its end, converts and writes it; returns the
    // pairs lost. A failure to write wins over one to read, as it comes
    // first when one thread does it all; after a failure to read, what was
    // read before it is written as the single thread would have. Nothing,
    // before reading anything, when its threads or buffers cannot be had.
    std::optional<std::uint64_t> Run(const Read& read, const Write& write,
                                     const Progress& progress);
    // Seen by `inspector`, which outlives the run, when there is one.
    std::optional<std::uint64_t> Run(const Read& read, const Write& write, const Progress& progress,
                                     Inspector* inspector);

    // Converts by words, which outlive the converter, before Run. Pieces
    // end after a line feed, which no word holds; one without any leaves
    // the words at its end to the next, and the reader waits to know them.
    void SetWords(const WordConverter* words) { m_words = words; }

private:
    std::unique_ptr<PairTable> m_ownPairs;
    const PairTable& m_pairs;
    const WordConverter* m_words = nullptr;
    LineForm m_form;
    unsigned m_workers;
    std::size_t m_piece;
};

// The whole-input check of a threaded run, piece by piece on the converter
// threads in the pass that converts them, joined into `check` in order on
// the writer's.
class ThreadedCheck final : public ParallelConverter::Inspector {
public:
    ThreadedCheck(SourceCheck& check, ConversionDirection direction)
        : m_check(check), m_direction(direction) {}

    void Begin(std::size_t slots) override { m_pieces.assign(slots, PieceCheck(m_direction)); }
    ScanResult Inspect(std::size_t slot, std::span<unsigned char> piece, bool afterLead,
                       const PairTable& pairs) override {
        return m_pieces[slot].CheckAndConvert(pairs, piece, afterLead);
    }
    void Check(std::size_t slot, std::span<const unsigned char> piece, bool afterLead) override {
        m_pieces[slot].Check(piece, afterLead);
    }
    void Take(std::size_t slot) override { m_check.Join(m_pieces[slot]); }

private:
    SourceCheck& m_check;
    ConversionDirection m_direction;
    std::vector<PieceCheck> m_pieces;
};

// The converter threads to use when none are asked for: the processors this
// process may run on, at most 8.
unsigned DefaultJobs();

// Inputs from this size on are worth threads; one thread converts a smaller
// one faster than threads could be started and handed its pieces.
inline constexpr std::uint64_t kThreadedFrom = 4 << 20;

// The converter threads worth starting for an input of `size` bytes, at
// most `jobs`; 1 says one thread does it all, with no hand-off. `jobs`
// asked for are taken as they are; otherwise, from kThreadedFrom on, one a
// MiB and no more than the processors idle now: on a busy machine each
// hand-off would wait for one.
unsigned ConvertersFor(std::uint64_t size, unsigned jobs, bool asked);

}  // namespace ziqiao::cli
