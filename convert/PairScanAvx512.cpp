// Compiled with AVX-512BW; called only where the processor has it.
#include <immintrin.h>

#include "convert/PairScanKernel.h"

namespace ziqiao::detail {
namespace {

struct ClassifyAvx512 {
    template <typename Rules, bool kCount>
    static kernel::Masks Run(const unsigned char* p) {
        // One unaligned load covers the whole block, which may begin at any address.
        const __m512i bytes = _mm512_loadu_si512(p);
        kernel::Masks m{};
        // The comparison is unsigned and yields the 64-bit mask directly, bit i for byte i, so no
        // halves need joining.
        m.lead =
            _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(Rules::kMinLead)));
        if constexpr (Rules::kMinTrail == Rules::kMinLead)
            m.trail = m.lead;
        else
            m.trail = _mm512_cmpge_epu8_mask(bytes,
                                             _mm512_set1_epi8(static_cast<char>(Rules::kMinTrail)));
        // Lead and trail matches are kept apart because the kernel shifts the trail mask down by
        // one before combining them: a space counts only where a pair starts.
        if constexpr (kCount) {
            m.spaceLead = _mm512_cmpeq_epi8_mask(
                bytes, _mm512_set1_epi8(static_cast<char>(Rules::kSpaceLead)));
            m.spaceTrail = _mm512_cmpeq_epi8_mask(
                bytes, _mm512_set1_epi8(static_cast<char>(Rules::kSpaceTrail)));
        }
        return m;
    }
};

}  // namespace

ScanResult ScanAvx512(const PairScanTables& t, unsigned char* data, std::size_t n, bool count) {
    return kernel::ScanWith<ClassifyAvx512>(t, data, n, count);
}

}  // namespace ziqiao::detail
