/*
 * Passes a request for help to the installed service, which it does not own, or shows a failure
 * message when there is none.
 */
#include "framework/Help.h"

#include <utility>

#include "framework/WinApp.h"

namespace ziqiao {
namespace {
HelpService* g_service = nullptr;
}

HelpService* SetHelpService(HelpService* service) { return std::exchange(g_service, service); }

void ShowHelp() {
    if (g_service != nullptr)
        g_service->ShowHelp();
    else
        AfxMessageBox(kHelpFailedText);
}

}  // namespace ziqiao
