// SplitLines against the plain definition: tabs to eight blanks, cut at
// each line feed, the CR directly before it dropped, no line after the last
// line feed, a text without line feed one line.
#include <cstdint>

#include "fuzz/FuzzTables.h"
#include "text/ConverterCore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ziqiao::ConverterCore core;
    core.m_strText.assign(reinterpret_cast<const char*>(data), size);
    const std::int64_t count = core.SplitLines();
    FUZZ_CHECK(count == static_cast<std::int64_t>(core.m_lines.size()));

    LineList expected;
    Line line;
    bool sawLineFeed = false;
    for (char ch : core.m_strText) {
        if (ch == '\t') {
            line.append(8, ' ');
        } else if (ch == '\n') {
            sawLineFeed = true;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            expected.push_back(line);
            line.clear();
        } else {
            line.push_back(ch);
        }
    }
    if (!sawLineFeed && !core.m_strText.empty()) expected.push_back(line);
    FUZZ_CHECK(core.m_lines == expected);
    return 0;
}
