#pragma once

#include "framework/MessageBox.h"
#include "framework/ScopedService.h"

namespace ziqiao {

// The system's message boxes, MessageBoxW: the text and caption in UTF-16,
// the type as given, owned by the thread's active window (task-modal when
// there is none). Installs itself for its lifetime.
class Win32MessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;

private:
    ScopedService<&SetMessageBoxService> m_installed{this};
};

}  // namespace ziqiao
