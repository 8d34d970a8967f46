#pragma once

#include <QUrl>

#include "platform/ByteString.h"

namespace ziqiao {

// Opening a file with the program the desktop associates with it.
class ShellService {
public:
    virtual ~ShellService() = default;
    // True when the program could be started.
    virtual bool Open(const ByteString& path) = 0;
};

// Installs `service` (null: the desktop's) and returns the previous one.
ShellService* SetShellService(ShellService* service);

// Opens `path` through the installed service.
bool ShellOpen(const ByteString& path);

// The desktop's: the path goes to the desktop services as one file URL,
// which start the handler directly, never through a shell, so no character
// of the name means anything but itself.
class DesktopShell final : public ShellService {
public:
    bool Open(const ByteString& path) override;
};

// The file URL of `path`, made absolute against the working folder.
QUrl LocalFileUrl(const ByteString& path);

}  // namespace ziqiao
