// GBK, code page 936, with the euro at 0x80.
#include <array>
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {
#include "convert/sets/tables/gbk.inc"

}  // namespace

const DoubleByteSet& GbkSet() {
    static const DoubleByteSet set(
        {kGbkSingle, kGbkRuns, kGbkChars, kGbkDecodeOnly, {}, 0xA1A1, {}});
    return set;
}

}  // namespace ziqiao
