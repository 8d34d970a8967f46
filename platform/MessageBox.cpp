/*
 * Routes message boxes to one replaceable service held in a global pointer, with standard error as
 * the fallback.
 */
#include "platform/MessageBox.h"

#include <cstdio>

#include "platform/WinApp.h"

namespace ziqiao {
namespace {
MessageBoxService* g_service = nullptr;
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = g_service;
    g_service = service;
    return previous;
}

MessageBoxService* GetMessageBoxService() { return g_service; }

// Without a service nobody can answer, so the caller gets IDOK at once.
int ShowMessageBox(const MessageBoxRequest& request) {
    if (g_service != nullptr) return g_service->Show(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return IDOK;
}

RecordingMessageBox::RecordingMessageBox() : m_previous(SetMessageBoxService(this)) {}

// Puts back the service found at construction, so nested recorders must end in reverse order.
RecordingMessageBox::~RecordingMessageBox() { SetMessageBoxService(m_previous); }

int RecordingMessageBox::Show(const MessageBoxRequest& request) {
    shown.push_back(request);
    return IDOK;
}

}  // namespace ziqiao

int AfxMessageBox(const ByteString& text, unsigned type, unsigned /*helpContext*/) {
    // MB_SYSTEMMODAL alone (0x1000) becomes 0x1030; a type with an icon stays unchanged.
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    return ziqiao::ShowMessageBox({text, ziqiao::ApplicationTitle(), type});
}
