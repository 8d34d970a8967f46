#pragma once

#include "platform/ByteString.h"
#include "platform/Shell.h"
#include "platform/WinNames.h"

namespace ziqiao {

// The system's: ShellExecuteW's "open" of the path, UTF-16, as one argument
// that nothing parses.
class SystemShell final : public ShellService {
public:
    bool Open(const ByteString& path) override;
};

}  // namespace ziqiao
