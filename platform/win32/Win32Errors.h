#pragma once

#include "platform/ByteString.h"
#include "platform/Exceptions.h"

namespace ziqiao {

// The cause of a failed open or replace, from GetLastError's code.
CFileException::Cause CauseOfWin32Error(unsigned long error);

// The errno value that stands for a Windows error code, so that the calls
// behind SystemCalls fail as their POSIX counterparts do.
int ErrnoOfWin32Error(unsigned long error);

}  // namespace ziqiao
