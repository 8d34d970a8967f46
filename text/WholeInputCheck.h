#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "convert/ConversionTable.h"
#include "text/InputCheck.h"

namespace ziqiao {

// The command line's checks, for a run that holds its whole source: the
// look at its start and, when that raises no alarm, the check of every byte.
struct InputFindings {
    Suspicion suspicion = Suspicion::None;
    std::uint64_t malformed = 0;
    std::optional<SourceCheck::Malformed> first;
    bool cleanInOtherSet = false;

    bool Clean() const { return suspicion == Suspicion::None && malformed == 0; }
};

// `advance` is told of each piece checked, in bytes.
using Advance = std::function<void(std::size_t bytes)>;

InputFindings CheckWholeInput(std::span<const unsigned char> source, ConversionDirection direction,
                              const Advance& advance = {});

// A character that had no counterpart and became the filler.
struct LostCharacter {
    std::uint64_t line;    // from 1
    std::uint64_t column;  // from 1, in bytes of the source
    unsigned code;         // lead byte << 8 | trail byte
};

// How many a list of losses holds at most; the rest are only counted.
inline constexpr std::size_t kLossListLimit = 1000;

struct Losses {
    std::uint64_t count = 0;
    std::vector<LostCharacter> first;  // up to kLossListLimit, in source order
};

// What converting `source` through `table` loses, as the window converts.
Losses FindLosses(std::span<const unsigned char> source, ConversionTable table,
                  ConversionDirection direction, const Advance& advance = {});

}  // namespace ziqiao
