// Code page 950: BIG5 with the euro at 0xA3E1 and the ETEN row 0xF9D6..0xF9FE.
#include <array>
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {
#include "convert/sets/tables/cp950.inc"

}  // namespace

const DoubleByteSet& Cp950Set() {
    static const DoubleByteSet set(
        {kCp950Single, kCp950Runs, kCp950Chars, kCp950DecodeOnly, {}, 0xA140, {}});
    return set;
}

}  // namespace ziqiao
