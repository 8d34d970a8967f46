#pragma once

#include "platform/ByteString.h"

namespace ziqiao::cli {

// A file name as the program's messages show it: as it is when every byte
// is a printable character of the locale's character set, otherwise quoted
// as coreutils quotes it for a shell, so that a newline cannot start a line
// of its own: 'bad'$'\n''name'.
ByteString QuotedName(const ByteString& name);

}  // namespace ziqiao::cli
