#pragma once

#include "platform/ByteString.h"

namespace ziqiao {

// The character of a double-byte code of BIG5 (`big5`) or GB2312, in UTF-8,
// as the system's own converter reads it; empty where it reads none.
ByteString CharacterOfCode(unsigned code, bool big5);

}  // namespace ziqiao
