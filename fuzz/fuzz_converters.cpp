// Both converters over the real tables: every line keeps its length, the
// number of lines does not change, and the result is the plain scan's.
// The first byte picks the direction; the rest is split at every 0x0A.
#include <cstdint>

#include "fuzz/FuzzTables.h"
#include "tests/support/FixedTables.h"
#include "tests/support/ReferenceScan.h"
#include "text/ConverterCore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FuzzTables& tables = Tables();
    const bool simplified = (data[0] & 1) != 0;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(Tables().both));
    LineList original;
    Line line;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            original.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    original.push_back(line);
    core.m_lines = original;
    core.m_nLineCount = static_cast<std::int64_t>(original.size());
    if (simplified)
        core.ConvertToSimplified();
    else
        core.ConvertToTraditional();

    FUZZ_CHECK(core.m_lines.size() == original.size());
    const ConversionTable table = tables.Of(simplified);
    for (std::size_t i = 0; i < original.size(); ++i) {
        FUZZ_CHECK(core.m_lines[i].size() == original[i].size());
        FUZZ_CHECK(std::string_view(core.m_lines[i]) ==
                   ziqiao::testing::ReferenceScan(table, original[i], simplified));
    }
    return 0;
}
