#pragma once

#include "platform/ByteString.h"
#include "text/InputCheck.h"

namespace ziqiao::cli {

// What to tell the user, e.g. "looks like UTF-8, not BIG5".
ByteString SuspicionText(Suspicion suspicion, ConversionDirection direction);

// "not clean BIG5: 2 places outside it, the first at line 3, column 7 (0x8140)"
ByteString MalformedText(const SourceCheck& check, ConversionDirection direction);

}  // namespace ziqiao::cli
