// Conversion by words, streamed, against the word scan of the whole input:
// for every input, piece size and read size the same bytes come out and
// the same characters are counted as lost, however a word was cut; the
// window's form is the raw form shaped as the window shapes lines.
//
// Input: [flags] [piece] [read size, two bytes] source...
//   flags bit 0: to simplified; bit 1: raw.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzz/FuzzTables.h"
#include "text/StreamConverter.h"
#include "text/WordTables.h"

namespace {

using ziqiao::LineForm;
using ziqiao::StreamConverter;
using ziqiao::WordConverter;

struct Streamed {
    ByteString out;
    std::uint64_t lost = 0;
};

Streamed Stream(ConversionTable table, ConversionDirection direction, const WordConverter& words,
                LineForm form, std::size_t piece, std::size_t readSize, const ByteString& source) {
    StreamConverter converter(table, direction, form, piece);
    converter.SetWords(&words);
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
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    FuzzTables& tables = Tables();
    const bool simplified = (data[0] & 1) != 0;
    const bool raw = (data[0] & 2) != 0;
    const std::size_t piece = 1 + data[1];
    const std::size_t readSize = 1 + ((data[2] | static_cast<std::size_t>(data[3]) << 8) % 4096);
    const ByteString source(reinterpret_cast<const char*>(data) + 4, size - 4);

    const ConversionDirection direction = simplified ? ToSimplified : ToTraditional;
    const ConversionTable table = tables.Of(simplified);
    static std::optional<WordConverter> words[2];
    std::optional<WordConverter>& converter = words[simplified ? 1 : 0];
    if (!converter)
        converter.emplace(ziqiao::WordsOf(direction), table,
                          simplified ? WordConverter::Direction::ToSimplified
                                     : WordConverter::Direction::ToTraditional);
    const LineForm form = raw ? LineForm::Raw : LineForm::Window;

    const Streamed streamed = Stream(table, direction, *converter, form, piece, readSize, source);
    ByteString whole = source;
    const ziqiao::ScanResult scan =
        converter->Scan(reinterpret_cast<unsigned char*>(whole.data()), whole.size(), true);
    FUZZ_CHECK(scan.done == whole.size());
    FUZZ_CHECK(streamed.lost == scan.fillers);
    if (raw) {
        FUZZ_CHECK(streamed.out == whole);
    } else {
        // Word outputs hold no byte below 0x40: shaping the converted bytes
        // gives what shaping the source and converting would.
        const Streamed onePiece = Stream(table, direction, *converter, LineForm::Window,
                                         source.size() + 1, source.size() + 1, source);
        FUZZ_CHECK(streamed.out == onePiece.out);
    }
    return 0;
}
