// The command line's threaded conversion against its single-threaded one,
// pair by pair and by words:
// for every input, piece size, thread count and read size, the same bytes,
// the same count of lost characters, the same whole-input check, and after
// a failed read or write the same bytes written before it and the same
// failure. (The whole program on one thread and on four is
// fuzz_cli_jobs: each of its inputs costs two runs over a megabyte.)
//
// Input: [flags] [piece] [read size] [fail at, two bytes] source...
//   flags bit 0: to simplified; bit 1: raw; bits 2-3: converters - 1;
//   bit 4: the read fails; bit 5: a write fails ("fail at" bytes in).
//   piece: bit 0 by words, the rest the piece size - 2.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/InputCheck.h"
#include "cli/ParallelConverter.h"
#include "convert/WordConverter.h"
#include "fuzz/FuzzTables.h"
#include "text/StreamConverter.h"
#include "text/WordTables.h"

namespace {

using ziqiao::LineForm;

struct ReadFailed {};
struct WriteFailed {};

struct Outcome {
    ByteString out;
    std::uint64_t lost = 0;
    int failure = 0;  // 0 none, 1 read, 2 write
    std::uint64_t malformed = 0;
    std::optional<ziqiao::SourceCheck::Malformed> first;
    bool otherClean = false;
};

void Take(Outcome& o, ziqiao::SourceCheck& check) {
    check.Finish();
    o.malformed = check.MalformedCount();
    o.first = check.First();
    o.otherClean = check.CleanInOtherSet();
}

bool SameCheck(const Outcome& a, const Outcome& b) {
    if (a.malformed != b.malformed || a.otherClean != b.otherClean ||
        a.first.has_value() != b.first.has_value())
        return false;
    return !a.first || (a.first->line == b.first->line && a.first->column == b.first->column &&
                        a.first->code == b.first->code && a.first->pair == b.first->pair);
}

// A source that hands out at most `readSize` bytes a time and, when asked,
// fails once `failAt` bytes are read; a sink that fails once it has taken
// `failAt` bytes.
struct Cue {
    const ByteString& source;
    std::size_t readSize, failAt;
    bool readFails, writeFails;
};

template <typename Body>
Outcome Catch(Body body) {
    Outcome o;
    try {
        body(o);
    } catch (const ReadFailed&) {
        o.failure = 1;
    } catch (const WriteFailed&) {
        o.failure = 2;
    }
    return o;
}

std::size_t ReadFrom(const Cue& cue, std::size_t& at, unsigned char* buffer, std::size_t count) {
    if (cue.readFails && at >= cue.failAt) throw ReadFailed{};
    std::size_t n = std::min({count, cue.readSize, cue.source.size() - at});
    if (cue.readFails) n = std::min(n, cue.failAt - at);
    std::memcpy(buffer, cue.source.data() + at, n);
    at += n;
    return n;
}

void WriteTo(const Cue& cue, Outcome& o, std::span<const unsigned char> bytes) {
    if (cue.writeFails && o.out.size() + bytes.size() > cue.failAt) {
        // What a short write leaves behind before its error.
        o.out.append(reinterpret_cast<const char*>(bytes.data()), cue.failAt - o.out.size());
        throw WriteFailed{};
    }
    o.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The single thread's loop, as the program runs it.
Outcome Single(ConversionTable table, ConversionDirection direction, LineForm form, const Cue& cue,
               const ziqiao::WordConverter* words) {
    return Catch([&](Outcome& o) {
        ziqiao::StreamConverter converter(table, direction, form);
        converter.SetWords(words);
        ziqiao::SourceCheck check(direction);
        std::size_t at = 0;
        for (;;) {
            const std::span<unsigned char> space = converter.Space();
            const std::size_t n = ReadFrom(cue, at, space.data(), space.size());
            if (n == 0) break;
            check.Feed(space.first(n));
            WriteTo(cue, o, converter.Convert(n));
        }
        WriteTo(cue, o, converter.Finish());
        o.lost = converter.Lost();
        Take(o, check);
    });
}

Outcome Threaded(ConversionTable table, ConversionDirection direction, LineForm form,
                 const Cue& cue, unsigned workers, std::size_t piece,
                 const ziqiao::WordConverter* words) {
    return Catch([&](Outcome& o) {
        std::size_t at = 0;
        ziqiao::SourceCheck check(direction);
        ziqiao::cli::ThreadedCheck threaded(check, direction);
        ziqiao::cli::ParallelConverter converter(table, direction, form, workers, piece);
        converter.SetWords(words);
        o.lost = converter
                     .Run([&](unsigned char* b, std::size_t n) { return ReadFrom(cue, at, b, n); },
                          [&](std::span<const unsigned char> bytes) { WriteTo(cue, o, bytes); },
                          nullptr, &threaded)
                     .value();
        Take(o, check);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    FuzzTables& tables = Tables();
    const bool simplified = (data[0] & 1) != 0;
    const LineForm form = (data[0] & 2) != 0 ? LineForm::Raw : LineForm::Window;
    const unsigned workers = 1 + ((data[0] >> 2) & 3);
    const std::size_t piece = 2 + (data[1] >> 1);
    const std::size_t readSize = 1 + data[2];
    const std::size_t failAt = data[3] | static_cast<std::size_t>(data[4]) << 8;
    const ByteString source(reinterpret_cast<const char*>(data) + 5, size - 5);
    const Cue cue{source, readSize, failAt, (data[0] & 16) != 0, (data[0] & 32) != 0};

    const ConversionDirection direction = simplified ? ToSimplified : ToTraditional;
    const ConversionTable table = tables.Of(simplified);
    // By words, through the tables' copies.
    static const ziqiao::WordConverter words[2] = {
        {ziqiao::WordsOf(ToTraditional), tables.Of(false), ToTraditional},
        {ziqiao::WordsOf(ToSimplified), tables.Of(true), ToSimplified}};
    const ziqiao::WordConverter* byWords = (data[1] & 1) != 0 ? &words[simplified] : nullptr;
    const Outcome single = Single(table, direction, form, cue, byWords);
    const Outcome threaded = Threaded(table, direction, form, cue, workers, piece, byWords);
    FUZZ_CHECK(threaded.failure == single.failure);
    FUZZ_CHECK(threaded.out == single.out);
    if (single.failure == 0) {
        FUZZ_CHECK(threaded.lost == single.lost);
        FUZZ_CHECK(SameCheck(threaded, single));
    }
    return 0;
}
