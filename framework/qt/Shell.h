#pragma once

#include <QUrl>

#include "framework/Shell.h"
#include "platform/ByteString.h"

namespace ziqiao {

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
