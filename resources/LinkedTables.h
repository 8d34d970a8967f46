#pragma once

#include "convert/ConversionTable.h"
#include "platform/Resources.h"

namespace ziqiao {

// The resources linked into this program: GBTOBIG and BIGTOGB.
const ResourceModule& ExecutableResources();

// What finding the two tables gives at each step, GBTOBIG first.
struct TableLookup {
    HRSRC gbToBig5Info = nullptr;
    HRSRC big5ToGbInfo = nullptr;
    HGLOBAL gbToBig5Data = nullptr;
    HGLOBAL big5ToGbData = nullptr;
    ConversionTables tables;  // null where a table cannot be obtained
};

// Finds, loads and locks GBTOBIG and then BIGTOGB in `module`. Reports
// nothing: what a missing table means is the caller's to say.
TableLookup FindTables(HINSTANCE module = &ExecutableResources());

}  // namespace ziqiao
