#pragma once

#include <string_view>
#include <vector>

#include "platform/ByteString.h"
#include "text/TextTypes.h"

// Lines and plain byte strings, for writing and comparing cases.
inline std::vector<ByteString> AsByteStrings(const LineList& lines) {
    std::vector<ByteString> out;
    for (std::string_view line : lines) out.emplace_back(line);
    return out;
}

inline LineList MakeLines(const std::vector<ByteString>& lines) {
    LineList out;
    for (const ByteString& line : lines) out.emplace_back(line.data(), line.size());
    return out;
}
