#pragma once

#include "platform/ByteString.h"

namespace ziqiao {

// A text to read, select and copy, not to change, in a modal window over
// the running one with a button that closes it. Each window backend has its own.
void ShowTextWindow(const ByteString& caption, const ByteString& text);

}  // namespace ziqiao
