#pragma once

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

}  // namespace ziqiao
