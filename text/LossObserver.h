#pragma once

#include <cstdint>

#include "convert/ConversionTable.h"
#include "convert/TraditionalCandidates.h"
#include "text/StreamConverter.h"

namespace ziqiao {

// Sorts the pairs a conversion saw into those lost to the filler and, where
// a source character has several forms in the target set, those whose form
// depends on the word, which it also counts. What is said of them is the
// deriving class's.
class LossObserver : public PairObserver {
public:
    explicit LossObserver(ConversionDirection direction);

    void OnPair(const PairSeen& pair) final;

    ConversionDirection Direction() const { return m_direction; }
    // The characters lost are the converter's own count.
    std::uint64_t WordDependent() const { return m_wordDependent; }

protected:
    virtual void OnLost(const PairSeen& pair) = 0;
    virtual void OnWordDependent(const PairSeen& pair, const TraditionalCandidates& forms) = 0;

private:
    ConversionDirection m_direction;
    std::uint64_t m_wordDependent = 0;
};

}  // namespace ziqiao
