// Compiled with AVX2; called only where the processor has it.
#include <immintrin.h>

#include "convert/PairScanKernel.h"

namespace ziqiao::detail {
namespace {

// Two 32-byte registers make up the block, lo for bytes 0 to 31 and hi for bytes 32 to 63.
struct ClassifyAvx2 {
    struct Bytes {
        __m256i lo, hi;
    };
    static Bytes Load(const unsigned char* p) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    }
    // The move-mask result is a signed int, negative when byte 31 matches. Without the cast to 32
    // unsigned bits it could not widen cleanly: sign extension would set bits 32 to 63 as if all
    // of hi had matched.
    static std::uint64_t Mask(__m256i lo, __m256i hi) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))} << 32;
    }
    static std::uint64_t AtLeast(const Bytes& b, unsigned char v) {
        const __m256i least = _mm256_set1_epi8(static_cast<char>(v));
        // AVX2 has no unsigned byte >= either, so a byte passes when the maximum of it and the
        // limit is the byte itself.
        return Mask(_mm256_cmpeq_epi8(_mm256_max_epu8(b.lo, least), b.lo),
                    _mm256_cmpeq_epi8(_mm256_max_epu8(b.hi, least), b.hi));
    }
    static std::uint64_t Equal(const Bytes& b, unsigned char v) {
        const __m256i value = _mm256_set1_epi8(static_cast<char>(v));
        return Mask(_mm256_cmpeq_epi8(b.lo, value), _mm256_cmpeq_epi8(b.hi, value));
    }
};

}  // namespace

ScanResult ScanAvx2(const PairScanTables& t, unsigned char* data, std::size_t n, bool count) {
    return kernel::ScanWith<ClassifyAvx2>(t, data, n, count);
}
ScanResult ScanCheckedAvx2(const PairScanTables& t, unsigned char* data, std::size_t n,
                           CheckedPrefix& check) {
    return kernel::ScanCheckedWith<ClassifyAvx2>(t, data, n, check);
}

}  // namespace ziqiao::detail
