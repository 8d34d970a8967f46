#pragma once

#include "framework/Shell.h"
#include "framework/WinNames.h"
#include "platform/ByteString.h"

namespace ziqiao {

// The system's: ShellExecuteW's "open" of the path, UTF-16, as one argument
// that nothing parses.
class SystemShell final : public ShellService {
public:
    bool Open(const ByteString& path) override;
};

}  // namespace ziqiao
