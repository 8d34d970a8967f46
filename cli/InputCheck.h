#pragma once

#include "convert/sets/CharacterSet.h"
#include "platform/ByteString.h"
#include "text/InputCheck.h"

namespace ziqiao::cli {

// What to tell the user, e.g. "looks like UTF-8, not BIG5".
ByteString SuspicionText(Suspicion suspicion, ConversionDirection direction);

// "; 0xF9D8 is code page 950's 裏 U+88CF: --from cp950 converts it", where a
// wider set of the same family reads `code`; else nothing.
ByteString WiderSetNote(unsigned code, SetId from);
// "code page 950", "GBK": a set as people name it.
const char* SetTitle(SetId set);

// "not clean BIG5: 2 places outside it, the first at line 3, column 7 (0x8140)"
ByteString MalformedText(const SourceCheck& check, ConversionDirection direction);

}  // namespace ziqiao::cli
