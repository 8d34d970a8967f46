#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "convert/ScriptStage.h"
#include "convert/sets/CharacterSet.h"
#include "convert/sets/Pivot.h"

namespace ziqiao::cli {

// Converts one source through Unicode as one PivotConverter does, byte for
// byte, with the same losses, bad codes and first place, on several
// threads: the caller's thread reads pieces, `workers` threads convert
// them, one thread writes them in order.
//
// A piece ends after a line feed. No code of a set but UTF-16 holds the
// byte 0x0A, no word holds a line feed, and no encoder holds a value across
// one, so a converter that begins after it converts what follows as the one
// before would have. A line longer than a piece has no such end: from it on,
// the rest of the source goes through one converter on the caller's thread.
//
// Memory: workers + 2 pieces (at most 10), each its input and a converter
// whose buffers hold a few times the piece (its values four bytes each,
// before and after the script stage, and their output): about 5 MiB with
// 8 workers.
class ParallelPivot {
public:
    static constexpr std::size_t kDefaultPiece = 32 * 1024;

    using Read = std::function<std::size_t(unsigned char* buffer, std::size_t count)>;
    using Write = std::function<void(std::span<const unsigned char> bytes)>;
    using Progress = std::function<void(std::uint64_t total)>;

    // Whether a source of `from` written as `to` can be cut after its line
    // feeds: UTF-16 holds 0x0A inside its codes, and writes a byte-order
    // mark once at its start.
    static bool Cuts(SetId from, SetId to) { return from != SetId::Utf16 && to != SetId::Utf16; }

    ParallelPivot(SetId from, SetId to, ScriptStage* stage, unsigned workers,
                  std::size_t piece = 0);

    // Reads the source to its end, converts and writes it, and joins the
    // counts and places into `whole`, a converter that has seen nothing.
    // A failure to write wins over one to read. False, before reading
    // anything, when its threads or buffers cannot be had.
    bool Run(const Read& read, const Write& write, const Progress& progress, PivotConverter& whole);

private:
    SetId m_from, m_to;
    ScriptStage* m_stage;
    unsigned m_workers;
    std::size_t m_piece;
};

}  // namespace ziqiao::cli
