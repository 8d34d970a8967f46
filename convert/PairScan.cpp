/*
 * Converts double-byte Chinese text in place between BIG5 and GB2312, running one shared block
 * scan through whichever instruction set suits the processor and the span. The classifiers here
 * supply the portable and SSE2 byte tests, while the AVX2 and AVX-512 scans are reached through
 * the same function pointers. A public call packs its direction and either the code table or a
 * PairTable's entries into PairScanTables, then picks a function by span length. Short spans take
 * the widest supported path and long ones the path a timing found fastest. Those choices sit in
 * function-local statics, so each is made once, at first use.
 */
#include "convert/PairScan.h"

#include <array>
#include <chrono>
#include <vector>

#include "convert/PairScanKernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziqiao {
namespace detail {
namespace {

// Byte by byte, for processors without the instructions below.
struct ClassifyPortable {
    using Bytes = const unsigned char*;
    // Keeps only the address, so every later test reads the block as it stands at that moment.
    // CheckedBlock looks for line feeds after it has converted the pairs, so this form agrees with
    // those that hold a copy only while no table entry contains the byte 0x0A.
    static Bytes Load(const unsigned char* p) { return p; }
    template <typename Test>
    static std::uint64_t Where(Bytes p, Test test) {
        std::uint64_t m = 0;
        // The test yields 0 or 1, shifted to the byte's own position: for bytes 0x41, 0xA4 and a
        // limit of 0xA1, bit 0 stays clear and bit 1 is set.
        for (unsigned i = 0; i < 64; ++i) m |= std::uint64_t{test(p[i])} << i;
        return m;
    }
    static std::uint64_t AtLeast(Bytes p, unsigned char v) {
        return Where(p, [v](unsigned char c) { return c >= v; });
    }
    static std::uint64_t Equal(Bytes p, unsigned char v) {
        return Where(p, [v](unsigned char c) { return c == v; });
    }
};

#if defined(__SSE2__)
// Four 16-byte registers hold the block, so the masks come from the bytes as loaded even after
// pairs have been written back.
struct ClassifySse2 {
    struct Bytes {
        __m128i q[4];
    };
    static Bytes Load(const unsigned char* p) {
        Bytes b;
        for (int i = 0; i < 4; ++i)
            b.q[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        return b;
    }
    template <typename Test>
    static std::uint64_t Where(const Bytes& b, Test test) {
        std::uint64_t mask = 0;
        // Register i covers bytes 16i to 16i + 15: byte 37 is bit 5 of register 2 and lands at 32
        // + 5 = 37. The cast to 16 bits makes the step to 64 bits a widening one, which the braces
        // require.
        for (int i = 0; i < 4; ++i)
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(test(b.q[i])))}
                    << (16 * i);
        return mask;
    }
    static std::uint64_t AtLeast(const Bytes& b, unsigned char v) {
        const __m128i least = _mm_set1_epi8(static_cast<char>(v));
        // SSE2 compares bytes for order only as signed values, where 0xC0 would count as negative.
        // The unsigned maximum gets round that: it equals q exactly where q >= v. With v = 0xA1,
        // 0xC0 stays 0xC0 and matches, while 0x41 becomes 0xA1 and does not.
        return Where(b, [&](__m128i q) { return _mm_cmpeq_epi8(_mm_max_epu8(q, least), q); });
    }
    static std::uint64_t Equal(const Bytes& b, unsigned char v) {
        const __m128i value = _mm_set1_epi8(static_cast<char>(v));
        return Where(b, [&](__m128i q) { return _mm_cmpeq_epi8(q, value); });
    }
};
#endif

}  // namespace

ScanResult ScanPortable(const PairScanTables& t, unsigned char* data, std::size_t n, bool count) {
    return kernel::ScanWith<ClassifyPortable>(t, data, n, count);
}
ScanResult ScanCheckedPortable(const PairScanTables& t, unsigned char* data, std::size_t n,
                               CheckedPrefix& check) {
    return kernel::ScanCheckedWith<ClassifyPortable>(t, data, n, check);
}

#if defined(__x86_64__) || defined(__i386__)
ScanResult ScanSse2(const PairScanTables& t, unsigned char* data, std::size_t n, bool count) {
    return kernel::ScanWith<ClassifySse2>(t, data, n, count);
}
ScanResult ScanCheckedSse2(const PairScanTables& t, unsigned char* data, std::size_t n,
                           CheckedPrefix& check) {
    return kernel::ScanCheckedWith<ClassifySse2>(t, data, n, check);
}
#endif

}  // namespace detail

namespace {

#if defined(__x86_64__) || defined(__i386__)
#define ZIQIAO_SCAN_X86 1
#endif

// Both scans of one path.
struct PathFunctions {
    detail::ScanFunction scan;
    detail::CheckedScanFunction checked;
};

// Does not ask whether the processor has the path; callers must have checked. Off x86 every path
// ends at the portable pair.
PathFunctions FunctionsOf(ScanPath path) {
    switch (path) {
#if defined(ZIQIAO_SCAN_X86)
        case ScanPath::Sse2:
            return {&detail::ScanSse2, &detail::ScanCheckedSse2};
        case ScanPath::Avx2:
            return {&detail::ScanAvx2, &detail::ScanCheckedAvx2};
        case ScanPath::Avx512:
            return {&detail::ScanAvx512, &detail::ScanCheckedAvx512};
#endif
        default:
            return {&detail::ScanPortable, &detail::ScanCheckedPortable};
    }
}

detail::ScanFunction FunctionOf(ScanPath path) { return FunctionsOf(path).scan; }
detail::CheckedScanFunction CheckedFunctionOf(ScanPath path) { return FunctionsOf(path).checked; }

// The widest instruction set the processor has.
ScanPath WidestScanPath() {
    // Ordered from widest to narrowest, since the first supported path wins.
    for (ScanPath path : {ScanPath::Avx512, ScanPath::Avx2, ScanPath::Sse2})
        if (ScanPathSupported(path)) return path;
    return ScanPath::Portable;
}

// Below this a span takes the widest path, and the choice by speed is not
// worth its own time.
constexpr std::size_t kWorthMeasuring = 64 * 1024;

// The path that runs the checking scan fastest here: the widest is not
// always it (a processor may split its widest vectors in two). Timed on
// text of letters, line feeds and pairs, the best of a few turns each.
ScanPath FastestScanPath() {
    constexpr std::size_t kSample = 16 * 1024;
    std::vector<std::uint16_t> entries(65536);
    // Each value maps to itself, so the timed scan does its full lookup and store without needing
    // a real code table.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<std::uint16_t>(i);
    std::vector<unsigned char> sample(kSample), work(kSample);
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < kSample;) {
        state = state * 1103515245u + 12345u;
        const unsigned r = state >> 24;
        if (r < 8) {
            sample[i++] = '\n';
        } else if (r < 170 || i + 2 > kSample) {
            // Also taken when a single byte is left, where a pair would write past the end of the
            // sample.
            sample[i++] = static_cast<unsigned char>('a' + r % 26);
        } else {
            sample[i++] = static_cast<unsigned char>(0xB0 + (state >> 8) % 0x40);
            sample[i++] = static_cast<unsigned char>(0xA1 + (state >> 16) % 0x5E);
        }
    }
    // The code table may be null because the checking scan reads only the expanded entries.
    const detail::PairScanTables tables{true, nullptr, entries.data()};
    detail::PathTimes times;
    times.fill(detail::kNotTimed);
    for (int turn = 0; turn < 5; ++turn) {
        // The paths take turns within each round, so a passing slowdown is less likely to fall on
        // all five timings of one path.
        for (ScanPath path : {ScanPath::Avx512, ScanPath::Avx2, ScanPath::Sse2}) {
            if (!ScanPathSupported(path)) continue;
            std::memcpy(work.data(), sample.data(), kSample);
            CheckedPrefix prefix;
            const auto start = std::chrono::steady_clock::now();
            // Called directly rather than through ScanChecked, which would pick a path by itself
            // and ignore the one being timed.
            CheckedFunctionOf(path)(tables, work.data(), kSample, prefix);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            double& t = times[static_cast<std::size_t>(path)];
            t = std::min(t, took.count());
        }
    }
    return detail::FastestOf(times);
}

detail::ScanFunction Chosen(std::size_t n) {
    // A span of 65,535 bytes still takes the widest path and one of 65,536 the timed one. A
    // program with short spans only therefore never pays for the timing.
    if (n < kWorthMeasuring) {
        static const detail::ScanFunction widest = FunctionOf(WidestScanPath());
        return widest;
    }
    static const detail::ScanFunction chosen = FunctionOf(ChosenScanPath());
    return chosen;
}

ScanResult Run(bool simplified, ConversionTable table, unsigned char* data, std::size_t n,
               bool count) {
    return Chosen(n)({simplified, table, nullptr}, data, n, count);
}

}  // namespace

namespace detail {

ScanPath FastestOf(const PathTimes& seconds) {
    // Stands when no path was timed, which off x86 means Portable.
    ScanPath fastest = WidestScanPath();
    double best = kNotTimed;
    for (ScanPath path : {ScanPath::Avx512, ScanPath::Avx2, ScanPath::Sse2}) {
        const double t = seconds[static_cast<std::size_t>(path)];
        // An entry still at kNotTimed can't be less than best, which starts there and only falls.
        // The strict comparison gives a tie to the wider path: 2.0, 1.5 and 1.5 for AVX-512, AVX2
        // and SSE2 choose AVX2.
        if (ScanPathSupported(path) && t < best) {
            best = t;
            fastest = path;
        }
    }
    return fastest;
}

}  // namespace detail

bool ScanPathSupported(ScanPath path) {
#if defined(ZIQIAO_SCAN_X86)
    switch (path) {
        case ScanPath::Portable:
        case ScanPath::Sse2:
            return true;
        case ScanPath::Avx2:
            return __builtin_cpu_supports("avx2") != 0;
        case ScanPath::Avx512:
            // The BW extension is what brings the byte-wise compares that ClassifyAvx512 uses;
            // plain AVX-512F lacks them.
            return __builtin_cpu_supports("avx512bw") != 0;
    }
    return false;
#else
    return path == ScanPath::Portable;
#endif
}

// The first call runs the timing and concurrent callers wait for it. Counting and checking scans
// share this one result.
ScanPath ChosenScanPath() {
    static const ScanPath chosen = FastestScanPath();
    return chosen;
}

const char* ScanPathName(ScanPath path) {
    switch (path) {
        case ScanPath::Sse2:
            return "sse2";
        case ScanPath::Avx2:
            return "avx2";
        case ScanPath::Avx512:
            return "avx512bw";
        case ScanPath::Portable:
            break;
    }
    return "portable";
}

ScanResult ScanToSimplified(ConversionTable table, unsigned char* data, std::size_t n) {
    return Run(true, table, data, n, true);
}

ScanResult ScanToTraditional(ConversionTable table, unsigned char* data, std::size_t n) {
    return Run(false, table, data, n, true);
}

// Without counting, the space tests and filler comparisons drop out and the bytes written stay the
// same. The result is discarded, so a lead byte at the very end simply remains as it was.
void ConvertLineToSimplified(ConversionTable table, unsigned char* data, std::size_t n) {
    Run(true, table, data, n, false);
}

void ConvertLineToTraditional(ConversionTable table, unsigned char* data, std::size_t n) {
    Run(false, table, data, n, false);
}

PairTable::PairTable(ConversionTable table, ConversionDirection direction)
    : m_direction(direction), m_entries(std::make_unique_for_overwrite<std::uint16_t[]>(65536)) {
    // Every value the scan can meet as a pair gets the entry the code table
    // gives it; the others, never looked up, keep their own bytes.
    const DirectionRules& rules = RulesOf(direction);
    const bool simplified = Simplified();
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned c = 0; c < 256; ++c) {
            const unsigned char pair[2] = {static_cast<unsigned char>(b),
                                           static_cast<unsigned char>(c)};
            std::uint16_t entry = kernel::Load16(pair);
            // The lookup's offsets hold only from these least bytes on, so smaller ones must not
            // reach it. Bytes above the ranges may: the lookup returns such a pair unchanged.
            if (b >= rules.minLead && c >= rules.minTrail) {
                entry = simplified ? kernel::DirectLookup<kernel::ToSimplifiedRules>{table}(pair)
                                   : kernel::DirectLookup<kernel::ToTraditionalRules>{table}(pair);
            }
            // Index and entry are both in the processor's own byte order, as ExpandedLookup reads
            // them: on a little-endian machine the pair 0xA4 0x40 sits at 0x40A4. The loops reach
            // every index once, which fills the storage that was allocated uninitialized.
            m_entries[kernel::Load16(pair)] = entry;
        }
    }
}

PairTable PairTable::ToSimplified(ConversionTable table) {
    // The leading :: names the direction; without it the name would be this member function.
    return PairTable(table, ::ToSimplified);
}
PairTable PairTable::ToTraditional(ConversionTable table) {
    return PairTable(table, ::ToTraditional);
}

ScanResult Scan(const PairTable& table, unsigned char* data, std::size_t n) {
    return Chosen(n)({table.Simplified(), nullptr, table.Entries()}, data, n, true);
}

// Start each independent span with a fresh prefix. Lines and pairs are added to what it already
// holds, whereas clean is overwritten and lineStart changes only if a line feed is found.
ScanResult ScanChecked(const PairTable& table, unsigned char* data, std::size_t n,
                       CheckedPrefix& prefix) {
    const detail::PairScanTables t{table.Simplified(), nullptr, table.Entries()};
    if (n < kWorthMeasuring) {
        static const detail::CheckedScanFunction widest = CheckedFunctionOf(WidestScanPath());
        return widest(t, data, n, prefix);
    }
    static const detail::CheckedScanFunction chosen = CheckedFunctionOf(ChosenScanPath());
    return chosen(t, data, n, prefix);
}

ScanResult ScanCheckedOnPath(ScanPath path, const PairTable& table, unsigned char* data,
                             std::size_t n, CheckedPrefix& prefix) {
    return CheckedFunctionOf(path)({table.Simplified(), nullptr, table.Entries()}, data, n, prefix);
}

ScanResult ScanOnPath(ScanPath path, bool simplified, ConversionTable table, const PairTable* pairs,
                      unsigned char* data, std::size_t n, bool count) {
    // Non-null entries take precedence in the kernel, and `table` is then not read.
    const detail::PairScanTables t{simplified, table,
                                   pairs != nullptr ? pairs->Entries() : nullptr};
    return FunctionOf(path)(t, data, n, count);
}

}  // namespace ziqiao
