#pragma once

#include "framework/Help.h"
#include "framework/ScopedService.h"
#include "platform/ByteString.h"

namespace ziqiao {

// The help page beside the executable, named after it (ziqiao.html beside
// ziqiao.exe), as the old help file was.
ByteString HelpPagePath(const ByteString& exePath);

// A short HTML page, opened with the system's program for it. Installs
// itself for its lifetime.
class HtmlHelp final : public HelpService {
public:
    void ShowHelp() override;

private:
    ScopedService<&SetHelpService> m_installed{this};
};

}  // namespace ziqiao
