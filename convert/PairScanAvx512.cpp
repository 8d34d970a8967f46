// Compiled with AVX-512BW; called only where the processor has it.
#include <immintrin.h>

#include "convert/PairScanKernel.h"

namespace ziqiao::detail {
namespace {

// One register holds the whole block, and a compare gives its 64-bit mask directly, bit i for byte
// i, with nothing to join.
struct ClassifyAvx512 {
    using Bytes = __m512i;
    static Bytes Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
    static std::uint64_t AtLeast(Bytes b, unsigned char v) {
        // This compare is unsigned, so bytes from 0x80 on order correctly without the maximum that
        // the SSE2 and AVX2 forms need.
        return _mm512_cmpge_epu8_mask(b, _mm512_set1_epi8(static_cast<char>(v)));
    }
    static std::uint64_t Equal(Bytes b, unsigned char v) {
        return _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(static_cast<char>(v)));
    }
};

}  // namespace

ScanResult ScanAvx512(const PairScanTables& t, unsigned char* data, std::size_t n, bool count) {
    return kernel::ScanWith<ClassifyAvx512>(t, data, n, count);
}
ScanResult ScanCheckedAvx512(const PairScanTables& t, unsigned char* data, std::size_t n,
                             CheckedPrefix& check) {
    return kernel::ScanCheckedWith<ClassifyAvx512>(t, data, n, check);
}

}  // namespace ziqiao::detail
