/*
 * Hands a converted pair to at most one of two hooks: a lost pair goes to OnLost and is neither
 * looked up nor counted as word-dependent.
 */
#include "text/LossObserver.h"

#include "convert/Direction.h"

namespace ziqiao {

LossObserver::LossObserver(ConversionDirection direction)
    : m_direction(RulesOf(direction).direction) {}

void LossObserver::OnPair(const PairSeen& pair) {
    if (pair.lost) {
        OnLost(pair);
        return;
    }
    if (!RulesOf(m_direction).formsDependOnWord) return;
    const TraditionalCandidates* forms = FindTraditionalCandidates(pair.source);
    if (forms == nullptr) return;
    ++m_wordDependent;
    OnWordDependent(pair, *forms);
}

}  // namespace ziqiao
