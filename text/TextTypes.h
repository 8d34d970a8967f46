#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>

#include "ByteString.h"

// One line: a byte string like ByteString, whose bytes may live in the
// block that the split sets aside for all lines of a text.
using Line = std::pmr::string;

// The lines of a text in order, each without its line terminator.
using LineList = std::vector<Line>;

// The value is the index of the selected radio button in its group.
enum ConversionDirection : std::int32_t {
    ToTraditional = 0,  // GB2312 to BIG5, "繁体字"
    ToSimplified = 1,   // BIG5 to GB2312, "简体字"
};
