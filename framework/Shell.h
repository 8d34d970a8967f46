#pragma once

#include "platform/ByteString.h"

namespace ziqiao {

// Opening a file with the program the desktop or the system associates
// with it.
class ShellService {
public:
    virtual ~ShellService() = default;
    // True when the program could be started.
    virtual bool Open(const ByteString& path) = 0;
};

// Installs `service` (null: the window layer's own) and returns the previous one.
ShellService* SetShellService(ShellService* service);

// The installed service, or null.
ShellService* InstalledShellService();

// Opens `path` through the installed service, else through the window
// layer's own (each window backend has one).
bool ShellOpen(const ByteString& path);

}  // namespace ziqiao
