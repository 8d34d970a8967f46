#pragma once

#include <cstdint>

#include "ByteString.h"
#include "StreamConverter.h"
#include "TextTypes.h"

namespace ziqiao::cli {

// The --report of one input: a line for every character that had no
// counterpart and became the filler, and, to traditional, for every one
// whose form depends on the word:
//   PATH:LINE:COLUMN: 0xF9D6 -> filler
//   PATH:LINE:COLUMN: 0xB7A2 -> 0xB56F, depends on the word: 0xB56F 0xBE76
class LossReport final : public PairObserver {
public:
    LossReport(ByteString path, ConversionDirection direction);

    void OnPair(const PairSeen& pair) override;

    // The lines gathered since the last call.
    ByteString TakeLines();

    std::uint64_t Lost() const { return m_lost; }
    std::uint64_t WordDependent() const { return m_wordDependent; }

private:
    ByteString m_path;
    ConversionDirection m_direction;
    ByteString m_lines;
    std::uint64_t m_lost = 0;
    std::uint64_t m_wordDependent = 0;
};

// "3 characters lost to the filler", and to traditional with --report
// ", 5 whose form depends on the word".
ByteString LossCounts(std::uint64_t lost, const std::uint64_t* wordDependent);

}  // namespace ziqiao::cli
