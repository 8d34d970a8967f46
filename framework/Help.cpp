#include "framework/Help.h"

#include "framework/WinApp.h"

namespace ziqiao {
namespace {
HelpService* g_service = nullptr;
}

HelpService* SetHelpService(HelpService* service) {
    HelpService* previous = g_service;
    g_service = service;
    return previous;
}

void ShowHelp() {
    if (g_service != nullptr)
        g_service->ShowHelp();
    else
        AfxMessageBox(kHelpFailedText);
}

}  // namespace ziqiao
