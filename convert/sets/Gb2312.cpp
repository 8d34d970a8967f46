// GB2312, as EUC-CN.
#include <array>
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {
#include "convert/sets/tables/gb2312.inc"

}  // namespace

const DoubleByteSet& Gb2312Set() {
    // Built on the first call, once even if threads race; the empty braces are the sequences and
    // four-byte runs.
    static const DoubleByteSet set(
        {kGb2312Single, kGb2312Runs, kGb2312Chars, kGb2312DecodeOnly, {}, 0xA1A1, {}});
    return set;
}

}  // namespace ziqiao
