// Compiled with AVX2; called only where the processor has it.
#include <immintrin.h>

#include "convert/PairScanKernel.h"

namespace ziqiao::detail {
namespace {

struct ClassifyAvx2 {
    static std::uint64_t Half(__m256i bytes, __m256i least) {
        // AVX2 has no unsigned byte comparison either: a byte that equals its maximum with least
        // is at or above it.
        const __m256i atLeast = _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, least), bytes);
        // The cast to 32 bits must come before the widening. If byte 31 matches, movemask returns
        // a negative int, and sign extension would set bits 32 to 63, which the caller merges into
        // the upper half's results.
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(atLeast));
    }
    static std::uint64_t Equal(__m256i bytes, unsigned char value) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(value)))));
    }
    template <typename Rules, bool kCount>
    static kernel::Masks Run(const unsigned char* p) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i lead = _mm256_set1_epi8(static_cast<char>(Rules::kMinLead));
        kernel::Masks m{};
        // The shift binds tighter than the |, so only the upper half moves: byte 5 of hi becomes
        // bit 37.
        m.lead = Half(lo, lead) | Half(hi, lead) << 32;
        // With equal thresholds one comparison serves both masks.
        if constexpr (Rules::kMinTrail == Rules::kMinLead) {
            m.trail = m.lead;
        } else {
            const __m256i trail = _mm256_set1_epi8(static_cast<char>(Rules::kMinTrail));
            m.trail = Half(lo, trail) | Half(hi, trail) << 32;
        }
        if constexpr (kCount) {
            m.spaceLead = Equal(lo, Rules::kSpaceLead) | Equal(hi, Rules::kSpaceLead) << 32;
            m.spaceTrail = Equal(lo, Rules::kSpaceTrail) | Equal(hi, Rules::kSpaceTrail) << 32;
        }
        return m;
    }
};

}  // namespace

ScanResult ScanAvx2(const PairScanTables& t, unsigned char* data, std::size_t n, bool count) {
    return kernel::ScanWith<ClassifyAvx2>(t, data, n, count);
}

}  // namespace ziqiao::detail
