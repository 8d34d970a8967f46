// The command line's streaming conversion against the whole-buffer paths:
// for every input, piece size and read size, the same bytes come out as
// from the window's run (its own core, and the plain reference), and for
// --raw as from the plain pair scan of the whole input; the count of lost
// characters is the plain scan's, however the input was cut; and the
// whole-input check finds the same places however its pieces fall.
//
// Input: [flags] [piece] [read size, two bytes] source...
//   flags bit 0: to simplified; bit 1: raw; bit 2: with a pair observer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cli/InputCheck.h"
#include "fuzz/FuzzTables.h"
#include "tests/support/FixedTables.h"
#include "tests/support/ReferenceScan.h"
#include "text/ConverterCore.h"
#include "text/StreamConverter.h"

namespace {

using ziqiao::LineForm;
using ziqiao::StreamConverter;

class CountingObserver final : public ziqiao::PairObserver {
public:
    void OnPair(const ziqiao::PairSeen& pair) override {
        FUZZ_CHECK(pair.line >= 1 && pair.column >= 1);
        lost += pair.lost ? 1 : 0;
    }
    std::uint64_t lost = 0;
};

struct Streamed {
    ByteString out;
    std::uint64_t lost = 0;
};

// Feeds `source` in reads of at most `readSize` bytes, as the program's
// read loop does, into a converter with pieces of `piece` bytes.
Streamed Stream(ConversionTable table, ConversionDirection direction, LineForm form,
                std::size_t piece, std::size_t readSize, const ByteString& source, bool observe) {
    StreamConverter converter(table, direction, form, piece);
    CountingObserver observer;
    if (observe) converter.SetObserver(&observer);
    Streamed result;
    auto take = [&](std::span<const unsigned char> bytes) {
        result.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    for (std::size_t at = 0; at < source.size();) {
        const std::span<unsigned char> space = converter.Space();
        FUZZ_CHECK(!space.empty());
        const std::size_t n = std::min({space.size(), readSize, source.size() - at});
        std::memcpy(space.data(), source.data() + at, n);
        at += n;
        take(converter.Convert(n));
    }
    take(converter.Finish());
    result.lost = converter.Lost();
    if (observe) FUZZ_CHECK(observer.lost == result.lost);
    return result;
}

// The window's run without files: its own split, converters and join.
ByteString CoreOutput(const ByteString& source, bool simplified) {
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(Tables().both));
    core.m_strText = source + "\n";
    core.m_nLineCount = core.SplitLines();
    if (simplified)
        core.ConvertToSimplified();
    else
        core.ConvertToTraditional();
    ByteString out;
    for (std::int64_t i = 0; i < core.m_nLineCount; ++i) {
        const auto& line = core.m_lines[static_cast<std::size_t>(i)];
        out.append(line.data(), line.size());
        out += "\r\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    FuzzTables& tables = Tables();
    const bool simplified = (data[0] & 1) != 0;
    const bool raw = (data[0] & 2) != 0;
    const bool observe = (data[0] & 4) != 0;
    const std::size_t piece = 1 + data[1];
    const std::size_t readSize = 1 + ((data[2] | static_cast<std::size_t>(data[3]) << 8) % 4096);
    const ByteString source(reinterpret_cast<const char*>(data) + 4, size - 4);

    const ConversionDirection direction = simplified ? ToSimplified : ToTraditional;
    const ConversionTable table = tables.Of(simplified);
    const LineForm form = raw ? LineForm::Raw : LineForm::Window;

    const Streamed streamed = Stream(table, direction, form, piece, readSize, source, observe);
    // The whole input in one piece and one read: the count of losses.
    const Streamed whole =
        Stream(table, direction, form, source.size() + 1, source.size() + 1, source, false);
    FUZZ_CHECK(streamed.out == whole.out);
    FUZZ_CHECK(streamed.lost == whole.lost);
    std::size_t lost = 0;
    const ByteString scanned = ziqiao::testing::ReferenceScan(table, source, simplified, &lost);
    FUZZ_CHECK(streamed.lost == lost);

    if (raw) {
        FUZZ_CHECK(streamed.out == scanned);
    } else {
        const ByteString window = ziqiao::testing::ReferenceRun(table, source, simplified);
        FUZZ_CHECK(streamed.out == window);
        FUZZ_CHECK(streamed.out == CoreOutput(source, simplified));
    }

    // The whole-input check, fed in reads of `readSize`, finds what it finds
    // in one piece, where it finds it.
    auto check = [&](std::size_t step) {
        auto c = std::make_unique<ziqiao::SourceCheck>(direction);
        const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
        for (std::size_t at = 0; at < source.size(); at += step)
            c->Feed({bytes + at, std::min(step, source.size() - at)});
        c->Finish();
        return c;
    };
    const auto pieces = check(readSize), one = check(source.size() + 1);
    FUZZ_CHECK(pieces->MalformedCount() == one->MalformedCount());
    FUZZ_CHECK(pieces->CleanInOtherSet() == one->CleanInOtherSet());
    FUZZ_CHECK(pieces->First().has_value() == one->First().has_value());
    if (one->First()) {
        FUZZ_CHECK(pieces->First()->line == one->First()->line);
        FUZZ_CHECK(pieces->First()->column == one->First()->column);
        FUZZ_CHECK(pieces->First()->code == one->First()->code);
    }
    return 0;
}
