#pragma once

#include "platform/ByteString.h"

namespace ziqiao {

// The path of the running executable (argv0 when the system cannot say).
ByteString ExecutablePath(const char* argv0);

}  // namespace ziqiao
