// BIG5 as the code tables read it: 13,710 codes.
#include <array>
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {
#include "convert/sets/tables/big5.inc"

}  // namespace

const DoubleByteSet& Big5Set() {
    static const DoubleByteSet set(
        {kBig5Single, kBig5Runs, kBig5Chars, kBig5DecodeOnly, {}, 0xA140, {}});
    return set;
}

}  // namespace ziqiao
