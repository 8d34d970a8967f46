/*
 * Hands out the double-byte sets as const references that the caller does not own, and the UTF-8
 * and UTF-16 converters as new objects that it does.
 */
#pragma once

#include <memory>

#include "convert/sets/CharacterSet.h"
#include "convert/sets/DoubleByte.h"

// Each set's own file gives its converters.
namespace ziqiao {

const DoubleByteSet& Big5Set();
const DoubleByteSet& Cp950Set();
const DoubleByteSet& Big5HkscsSet();
const DoubleByteSet& Gb2312Set();
const DoubleByteSet& GbkSet();
const DoubleByteSet& Gb18030Set();
std::unique_ptr<Decoder> MakeUtf8Decoder();
std::unique_ptr<Encoder> MakeUtf8Encoder();
std::unique_ptr<Decoder> MakeUtf16Decoder();
std::unique_ptr<Encoder> MakeUtf16Encoder();

}  // namespace ziqiao
