// GB18030: every code, the four-byte ones too, so all of Unicode.
#include <array>
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {
#include "convert/sets/tables/gb18030.inc"
#include "convert/sets/tables/gb18030_four.inc"
}  // namespace

const DoubleByteSet& Gb18030Set() {
    static const DoubleByteSet set({kGb18030Single,
                                    kGb18030Runs,
                                    kGb18030Chars,
                                    kGb18030DecodeOnly,
                                    {},
                                    0xA1A1,
                                    kGb18030FourByte});
    return set;
}

}  // namespace ziqiao
