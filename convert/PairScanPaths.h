#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/PairScan.h"

// The scan compiled once per instruction set; PairScan.cpp chooses.
namespace ziqiao::detail {

struct PairScanTables {
    bool simplified;
    ConversionTable direct;         // the code table, when expanded is null
    const std::uint16_t* expanded;  // a PairTable's entries, or null
};

using ScanFunction = ScanResult (*)(const PairScanTables&, unsigned char*, std::size_t, bool);
using CheckedScanFunction = ScanResult (*)(const PairScanTables&, unsigned char*, std::size_t,
                                           CheckedPrefix&);

ScanResult ScanPortable(const PairScanTables& t, unsigned char* data, std::size_t n, bool count);
ScanResult ScanCheckedPortable(const PairScanTables& t, unsigned char* data, std::size_t n,
                               CheckedPrefix& check);
#if defined(__x86_64__) || defined(__i386__)
ScanResult ScanSse2(const PairScanTables& t, unsigned char* data, std::size_t n, bool count);
ScanResult ScanAvx2(const PairScanTables& t, unsigned char* data, std::size_t n, bool count);
ScanResult ScanAvx512(const PairScanTables& t, unsigned char* data, std::size_t n, bool count);
ScanResult ScanCheckedSse2(const PairScanTables& t, unsigned char* data, std::size_t n,
                           CheckedPrefix& check);
ScanResult ScanCheckedAvx2(const PairScanTables& t, unsigned char* data, std::size_t n,
                           CheckedPrefix& check);
ScanResult ScanCheckedAvx512(const PairScanTables& t, unsigned char* data, std::size_t n,
                             CheckedPrefix& check);
#endif

// Seconds each path took, indexed by ScanPath; kNotTimed where it was not run.
using PathTimes = std::array<double, 4>;
inline constexpr double kNotTimed = 1e30;
// The quickest path the processor has; the widest when none was timed.
ScanPath FastestOf(const PathTimes& seconds);

}  // namespace ziqiao::detail
