#pragma once

#include "convert/ConversionTable.h"
#include "platform/Resources.h"

namespace ziqiao {

// The module that holds this program's GBTOBIG and BIGTOGB: the program's
// own resources, as start-up is given them.
HINSTANCE ExecutableModule();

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
TableLookup FindTables(HINSTANCE module = ExecutableModule());

}  // namespace ziqiao
