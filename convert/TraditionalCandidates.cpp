/*
 * Looks up GB2312 hanzi with several traditional forms in a constant table, by binary search over
 * an order checked at compile time.
 */
#include "convert/TraditionalCandidates.h"

#include <algorithm>

namespace ziqiao {
namespace {

// One line per hanzi: {gbCode, writtenBig5, {candidate, ...}}, ascending.
constexpr TraditionalCandidates kEntries[] = {
#include "convert/tables/TraditionalCandidates.inc"
};

// The >= rejects duplicates as well as disorder, so a code has at most one entry.
constexpr bool Ascending() {
    for (std::size_t i = 1; i < std::size(kEntries); ++i)
        if (kEntries[i - 1].gbCode >= kEntries[i].gbCode) return false;
    return true;
}
static_assert(Ascending(), "the side table must ascend by GB2312 code for the lookup");

}  // namespace

// With all eight slots filled no 0 is found, and the span covers the whole array. It points into
// this entry.
std::span<const std::uint16_t> TraditionalCandidates::List() const {
    const auto* end = std::find(std::begin(candidates), std::end(candidates), 0);
    return {candidates, static_cast<std::size_t>(end - candidates)};
}

const TraditionalCandidates* FindTraditionalCandidates(unsigned gbCode) {
    const auto* it = std::lower_bound(
        std::begin(kEntries), std::end(kEntries), gbCode,
        [](const TraditionalCandidates& e, unsigned code) { return e.gbCode < code; });
    // The search stops at the first code not below gbCode, which may be a larger one or the end.
    return it != std::end(kEntries) && it->gbCode == gbCode ? it : nullptr;
}

std::span<const TraditionalCandidates> AllTraditionalCandidates() { return kEntries; }

}  // namespace ziqiao
