/*
 * Finds both conversion tables by name and returns pointers straight into the module's resource
 * data, so they are usable only while that data exists.
 */
#include "resources/LinkedTables.h"

namespace ziqiao {

TableLookup FindTables(HINSTANCE module) {
    TableLookup found;
    found.gbToBig5Info = FindResourceA(module, "GBTOBIG", RT_RCDATA);
    // A resource not found goes on as null and ends as a null table.
    found.gbToBig5Data = LoadResource(module, found.gbToBig5Info);
    found.tables.gbToBig5 = static_cast<ConversionTable>(LockResource(found.gbToBig5Data));

    found.big5ToGbInfo = FindResourceA(module, "BIGTOGB", RT_RCDATA);
    found.big5ToGbData = LoadResource(module, found.big5ToGbInfo);
    found.tables.big5ToGb = static_cast<ConversionTable>(LockResource(found.big5ToGbData));
    return found;
}

}  // namespace ziqiao
