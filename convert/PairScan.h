#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "convert/ConversionTable.h"

// The pair scan of both directions, on bytes in place.
//
// Position j holds byte b, j + 1 byte c. If b and c pass the direction's
// pair test, the pair is replaced by its table entry and the scan moves on
// by two; otherwise b is kept and c is examined afresh as the next b.
//   to simplified (BIG5 -> GB2312): b >= 0xA1 and c >= 0x40
//   to traditional (GB2312 -> BIG5): b >= 0xA1 and c >= 0xA1
// A pair with a byte 0xFF has no entry in either table and stays as it is;
// a GB2312 pair with lead byte 0xAA..0xAF (rows GB2312 leaves empty, with
// no row in the table) becomes the filler. Output pairs are never scanned
// again, so converting in place reads exactly what a copy would.
namespace ziqiao {

struct ScanResult {
    // Bytes finished. One short of the span when its last byte could begin
    // a pair whose trail lies beyond it; that byte is left untouched.
    std::size_t done;
    // Pairs that became the filler although they were not the source's
    // own ideographic space: the characters lost.
    std::size_t fillers;
};

ScanResult ScanToSimplified(ConversionTable table, unsigned char* data, std::size_t n);
ScanResult ScanToTraditional(ConversionTable table, unsigned char* data, std::size_t n);

// One whole line, when nobody asks what was lost: the byte after the last
// is the end, which begins no pair.
void ConvertLineToSimplified(ConversionTable table, unsigned char* data, std::size_t n);
void ConvertLineToTraditional(ConversionTable table, unsigned char* data, std::size_t n);

// The instruction sets the scan is compiled for. Every one gives the same
// bytes and the same count; the one the processor runs fastest is chosen
// once, by a short timing at the first long span (short spans take the
// widest).
enum class ScanPath { Portable, Sse2, Avx2, Avx512 };
bool ScanPathSupported(ScanPath path);
ScanPath ChosenScanPath();
const char* ScanPathName(ScanPath path);  // "sse2", "avx2", "avx512bw", "portable"

// A code table spread over every two-byte value, so that a pair's entry is
// one load at the pair's own two bytes: 65,536 entries, 128 KiB. Built once
// by whoever scans much text; the scan above reads the code table itself.
class PairTable {
public:
    static PairTable ToSimplified(ConversionTable table);
    static PairTable ToTraditional(ConversionTable table);

    ConversionDirection Direction() const { return m_direction; }
    bool Simplified() const { return m_direction == ::ToSimplified; }
    const std::uint16_t* Entries() const { return m_entries.get(); }

private:
    PairTable(ConversionTable table, ConversionDirection direction);

    ConversionDirection m_direction;
    std::unique_ptr<std::uint16_t[]> m_entries;
};

// The counting scan above, through a PairTable.
ScanResult Scan(const PairTable& table, unsigned char* data, std::size_t n);

// What the checking scan found in the bytes it converted, all of them clean
// text of the source set: each byte from 0x80 on in a pair that is a code.
struct CheckedPrefix {
    std::size_t clean = 0;      // bytes converted, from the start
    std::uint64_t lines = 0;    // line feeds among them
    std::size_t lineStart = 0;  // the offset after the last of them, if any
    // Set by the caller; stays set while the pairs are codes of the other set too.
    bool otherClean = true;
    std::uint64_t pairs = 0;  // pairs, counted while otherClean holds
};

// Scans as Scan does while the span is clean text of the source set, and
// stops, unconverted, at the first block of 64 bytes (at a place where the
// scan begins afresh) that is not: one pass that checks and converts. The
// result's `done` is `prefix.clean`; a span clean to its end leaves no byte
// waiting for a trail.
ScanResult ScanChecked(const PairTable& table, unsigned char* data, std::size_t n,
                       CheckedPrefix& prefix);

// The same on the given path, for tests and benchmarks; the path must be
// supported. A null `pairs` scans through `table` itself.
ScanResult ScanOnPath(ScanPath path, bool simplified, ConversionTable table, const PairTable* pairs,
                      unsigned char* data, std::size_t n, bool count);
ScanResult ScanCheckedOnPath(ScanPath path, const PairTable& table, unsigned char* data,
                             std::size_t n, CheckedPrefix& prefix);

}  // namespace ziqiao
