#pragma once

#include "platform/ByteString.h"
#include "platform/WinNames.h"

namespace ziqiao {

// Opening a file with the program the system associates with it.
class ShellService {
public:
    virtual ~ShellService() = default;
    // True when the program could be started.
    virtual bool Open(const ByteString& path) = 0;
};

// Installs `service` (null: the system's) and returns the previous one.
ShellService* SetShellService(ShellService* service);

// Opens `path` through the installed service.
bool ShellOpen(const ByteString& path);

// The system's: ShellExecuteW's "open" of the path, UTF-16, as one argument
// that nothing parses.
class SystemShell final : public ShellService {
public:
    bool Open(const ByteString& path) override;
};

}  // namespace ziqiao
