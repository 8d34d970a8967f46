// Words through Unicode, streamed, against the whole input at once: for
// every pair of sets, region and piece size the same bytes come out, and
// the same losses and bad codes at the same places of the source, however
// a word (of another length too, under Taiwan's vocabulary) was cut. The
// places go forward through the source.
//
// Input: [flags] [sets] [piece] source...
//   flags bit 0: to simplified; bit 1: Taiwan's vocabulary; bits 2-3: the region.
//   sets: the low and high nibbles pick the source and output sets.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "convert/sets/Pivot.h"
#include "convert/sets/WordsOverCharacters.h"
#include "fuzz/FuzzTables.h"
#include "text/WordTables.h"

namespace {

using ziqiao::PivotConverter;
using ziqiao::SetId;
using ziqiao::SourcePlace;

struct Event {
    std::uint64_t line, column;
    std::uint32_t what;
    bool operator==(const Event&) const = default;
};

// A bad code is said when it is read, a loss when it is written: how the
// two interleave depends on the pieces, so each kind has its own list.
struct Recorder final : ziqiao::PivotObserver {
    std::vector<Event> lost, bad;
    void OnLost(SourcePlace place, char32_t value) override {
        lost.push_back({place.line, place.column, value});
    }
    void OnBad(SourcePlace place, std::uint32_t code, unsigned) override {
        bad.push_back({place.line, place.column, code});
    }
};

struct Result {
    std::string out;
    Recorder events;
    std::uint64_t lost, bad;
};

// In the order of the source.
bool Forward(const std::vector<Event>& events) {
    for (std::size_t i = 1; i < events.size(); ++i) {
        const Event& a = events[i - 1];
        const Event& b = events[i];
        if (a.line > b.line || (a.line == b.line && a.column > b.column)) return false;
    }
    return true;
}

Result Run(SetId from, SetId to, ziqiao::ScriptStage& stage, const std::string& source,
           std::size_t piece, bool observed) {
    PivotConverter pivot(from, to, &stage);
    Recorder recorder;
    if (observed) pivot.SetObserver(&recorder);
    Result result;
    const auto* data = reinterpret_cast<const unsigned char*>(source.data());
    auto take = [&](std::span<const unsigned char> bytes) {
        result.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    for (std::size_t at = 0; at < source.size(); at += piece)
        take(pivot.Convert({data + at, std::min(piece, source.size() - at)}));
    take(pivot.Finish());
    result.events.lost = std::move(recorder.lost);
    result.events.bad = std::move(recorder.bad);
    result.lost = pivot.Lost();
    result.bad = pivot.Bad();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    constexpr std::size_t kSets = std::size(ziqiao::kAllSets);
    const ConversionDirection direction = (data[0] & 1) != 0 ? ToSimplified : ToTraditional;
    const bool phrases = (data[0] & 2) != 0;
    const auto region = static_cast<ziqiao::Region>(data[0] >> 2 & 3);
    const SetId from = ziqiao::kAllSets[(data[1] & 15) % kSets];
    const SetId to = ziqiao::kAllSets[(data[1] >> 4) % kSets];
    const std::size_t piece = 1 + data[2];
    const std::string source(reinterpret_cast<const char*>(data) + 3, size - 3);

    // The stages hold no state of their own between calls: one for all runs.
    static std::map<std::tuple<ConversionDirection, bool, int, SetId>,
                    std::unique_ptr<ziqiao::WordsOverCharacters>>
        stages;
    auto& stage = stages[{direction, phrases, static_cast<int>(region), to}];
    if (!stage)
        stage = std::make_unique<ziqiao::WordsOverCharacters>(
            ziqiao::ScalarWordsOf(direction, region, phrases), direction, to);

    const Result whole = Run(from, to, *stage, source, source.size() + 1, true);
    const Result cut = Run(from, to, *stage, source, piece, true);
    FUZZ_CHECK(cut.out == whole.out);
    FUZZ_CHECK(cut.events.lost == whole.events.lost && cut.events.bad == whole.events.bad);
    FUZZ_CHECK(cut.lost == whole.lost && cut.bad == whole.bad);
    FUZZ_CHECK(whole.lost == whole.events.lost.size() && whole.bad == whole.events.bad.size());
    FUZZ_CHECK(Forward(whole.events.lost) && Forward(whole.events.bad));
    // Without an observer, the same bytes and counts.
    const Result quiet = Run(from, to, *stage, source, piece, false);
    FUZZ_CHECK(quiet.out == whole.out && quiet.lost == whole.lost && quiet.bad == whole.bad);
    return 0;
}
