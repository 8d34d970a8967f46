#pragma once

#include <vector>

#include "framework/ScopedService.h"
#include "framework/WinNames.h"  // the message box types (MB_*) and results (IDOK, IDCANCEL)
#include "platform/ByteString.h"

namespace ziqiao {

// Routing shows what it is given: the caption is the caller's (the
// application gives its title, see AfxMessageBox).
struct MessageBoxRequest {
    ByteString text;  // UTF-8, shown as it stands
    ByteString caption;
    unsigned type = MB_OK;
};

// Where message boxes go. The window installs one that shows a real modal
// box; tests install a recorder, so nothing modal ever blocks them.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Installs `service` (null: messages go to standard error) and returns the previous one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

// Shows the box through the current service, or writes it to standard error.
int ShowMessageBox(const MessageBoxRequest& request);

// The window's real modal message boxes, owned by the active window, each
// backend's in its own way. Installs itself for its lifetime.
class SystemMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;

private:
    ScopedService<&SetMessageBoxService> m_installed{this};
};

}  // namespace ziqiao
