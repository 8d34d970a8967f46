/*
 * Checks a source held whole in memory and finds what converting it would lose, dropping the
 * converted bytes. Both jobs walk the source through InPieces, which lets progress be told piece
 * by piece and a pass end early. CheckWholeInput judges the start first and feeds a SourceCheck
 * only if that raises no suspicion. FindLosses counts with one converter, then runs a second,
 * observed one only when the count is above zero.
 */
#include "text/WholeInputCheck.h"

#include <algorithm>
#include <cstring>

#include "text/LossObserver.h"
#include "text/StreamConverter.h"

namespace ziqiao {
namespace {

constexpr std::size_t kPiece = 4 * 1024 * 1024;

// Each piece of `source` in turn, through `take`, until it says stop.
template <class Take>
void InPieces(std::span<const unsigned char> source, Take take) {
    for (std::size_t from = 0; from < source.size();) {
        const std::size_t n = std::min(kPiece, source.size() - from);
        if (!take(source.subspan(from, n))) return;
        from += n;
    }
}

class LossList final : public LossObserver {
public:
    explicit LossList(ConversionDirection direction) : LossObserver(direction) {}
    std::vector<LostCharacter> found;

private:
    void OnLost(const PairSeen& pair) override {
        // The run stops only between pieces, so losses past the limit can still arrive from the
        // piece that filled the list.
        if (found.size() < kLossListLimit) found.push_back({pair.line, pair.column, pair.source});
    }
    void OnWordDependent(const PairSeen&, const TraditionalCandidates&) override {}
};

// Converts `source` through `converter` piece by piece; the output is dropped.
template <class Each>
void Run(StreamConverter& converter, std::span<const unsigned char> source, Each each) {
    InPieces(source, [&](std::span<const unsigned char> piece) {
        // The converter may take less at a time than a piece holds: with 256 KiB of space, 4 MiB
        // goes in 16 rounds.
        for (std::size_t from = 0; from < piece.size();) {
            const std::span<unsigned char> space = converter.Space();
            const std::size_t n = std::min(space.size(), piece.size() - from);
            std::memcpy(space.data(), piece.data() + from, n);
            converter.Convert(n);
            from += n;
        }
        return each(piece.size());
    });
    // Reached after an early stop too; a last byte held back as a possible lead is settled here.
    converter.Finish();
}

}  // namespace

InputFindings CheckWholeInput(std::span<const unsigned char> source, ConversionDirection direction,
                              const Advance& advance) {
    InputFindings findings;
    const bool whole = source.size() < kCheckedPrefix;
    findings.suspicion =
        CheckInput(source.first(std::min(source.size(), kCheckedPrefix)), whole, direction);
    // Here malformed stays 0 because no byte was counted, and advance is not called; Clean() is
    // still false through the suspicion.
    if (findings.suspicion != Suspicion::None) return findings;
    SourceCheck check(direction);
    InPieces(source, [&](std::span<const unsigned char> piece) {
        check.Feed(piece);
        if (advance) advance(piece.size());
        return true;
    });
    check.Finish();
    findings.malformed = check.MalformedCount();
    findings.first = check.First();
    findings.cleanInOtherSet = check.CleanInOtherSet();
    return findings;
}

Losses FindLosses(std::span<const unsigned char> source, ConversionTable table,
                  ConversionDirection direction, const Advance& advance) {
    Losses losses;
    // A count first, at the scan's own speed; the places only when some
    // were lost, and only until the list is full.
    StreamConverter counting(table, direction, LineForm::Raw);
    Run(counting, source, [&](std::size_t n) {
        if (advance) advance(n);
        return true;
    });
    losses.count = counting.Lost();
    if (losses.count == 0) return losses;
    StreamConverter observed(table, direction, LineForm::Raw);
    LossList list(direction);
    observed.SetObserver(&list);
    Run(observed, source, [&](std::size_t) { return list.found.size() < kLossListLimit; });
    losses.first = std::move(list.found);
    return losses;
}

}  // namespace ziqiao
