#pragma once

#include "platform/ByteString.h"
#include "platform/ScopedService.h"

namespace ziqiao {

inline constexpr const char* kHelpFailedText = "启动帮助失败。";

// The application's help, which the help key (F1) asks for.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void ShowHelp() = 0;
};

// Installs `service` (null: none) and returns the previous one.
HelpService* SetHelpService(HelpService* service);

// Through the installed service; without one, help cannot start.
void ShowHelp();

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
