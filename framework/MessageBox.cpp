/*
 * Sends message boxes to the installed service, which it does not own. Without one, the answer is
 * IDOK whatever type was asked for.
 */
#include "framework/MessageBox.h"

#include <cstdio>
#include <utility>

namespace ziqiao {
namespace {
MessageBoxService* g_service = nullptr;
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    return std::exchange(g_service, service);
}

int ShowMessageBox(const MessageBoxRequest& request) {
    if (g_service != nullptr) return g_service->Show(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return IDOK;
}

}  // namespace ziqiao
