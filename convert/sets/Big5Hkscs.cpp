// Big5-HKSCS (HKSCS-2008), with its codes for two characters and beyond the BMP.
#include <array>
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {
#include "convert/sets/tables/big5hkscs.inc"

}  // namespace

const DoubleByteSet& Big5HkscsSet() {
    static const DoubleByteSet set({kBig5HkscsSingle,
                                    kBig5HkscsRuns,
                                    kBig5HkscsChars,
                                    kBig5HkscsDecodeOnly,
                                    kBig5HkscsSequences,
                                    0xA140,
                                    {}});
    return set;
}

}  // namespace ziqiao
