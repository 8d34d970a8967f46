#pragma once

#include <cstdint>
#include <span>

namespace ziqiao {

// A GB2312 hanzi whose traditional form depends on the word (发: 發 or 髮),
// from the side table the table generator writes beside the code tables.
struct TraditionalCandidates {
    static constexpr std::size_t kMaxCandidates = 8;

    std::uint16_t gbCode;
    std::uint16_t written;                     // what GBTOBIG gives it
    std::uint16_t candidates[kMaxCandidates];  // ascending BIG5 codes; 0 after the last

    std::span<const std::uint16_t> List() const;
};

// The entry of a GB2312 code, or null when its form does not depend on the word.
const TraditionalCandidates* FindTraditionalCandidates(unsigned gbCode);

// Every entry, ascending by GB2312 code.
std::span<const TraditionalCandidates> AllTraditionalCandidates();

}  // namespace ziqiao
