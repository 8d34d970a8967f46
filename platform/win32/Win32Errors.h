#pragma once

#include "platform/ByteString.h"
#include "platform/Exceptions.h"

namespace ziqiao {

// The cause of a failed open or replace, from GetLastError's code.
CFileException::Cause CauseOfWin32Error(unsigned long error);

// The errno value that stands for a Windows error code, so that the calls
// behind SystemCalls fail as their POSIX counterparts do.
int ErrnoOfWin32Error(unsigned long error);

// The Windows error code that ErrnoOfWin32Error turns into `err`, so that
// the system can word a cause known only by its errno; 0 where none does.
unsigned long Win32ErrorOfErrno(int err);

}  // namespace ziqiao
