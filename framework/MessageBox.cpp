#include "framework/MessageBox.h"

#include <cstdio>

namespace ziqiao {
namespace {
MessageBoxService* g_service = nullptr;
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = g_service;
    g_service = service;
    return previous;
}

int ShowMessageBox(const MessageBoxRequest& request) {
    if (g_service != nullptr) return g_service->Show(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return IDOK;
}

int RecordingMessageBox::Show(const MessageBoxRequest& request) {
    shown.push_back(request);
    return IDOK;
}

}  // namespace ziqiao
