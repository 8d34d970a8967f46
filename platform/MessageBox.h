#pragma once

#include <vector>

#include "platform/ByteString.h"

// Message box types and results, with the values the Windows headers give them.
enum : unsigned {
    MB_OK = 0x0000,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int { IDOK = 1, IDCANCEL = 2 };

namespace ziqiao {

struct MessageBoxRequest {
    ByteString text;     // UTF-8, shown as it stands
    ByteString caption;  // the application title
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
MessageBoxService* GetMessageBoxService();

// Shows the box through the current service, or writes it to standard error.
int ShowMessageBox(const MessageBoxRequest& request);

// Records every box and answers IDOK; installed for its lifetime.
class RecordingMessageBox final : public MessageBoxService {
public:
    RecordingMessageBox();
    ~RecordingMessageBox() override;
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    int Show(const MessageBoxRequest& request) override;

    std::vector<MessageBoxRequest> shown;

private:
    MessageBoxService* m_previous;
};

}  // namespace ziqiao

// The framework's message box: the application title as caption, and the
// exclamation icon when `type` names none.
int AfxMessageBox(const ByteString& text, unsigned type = MB_OK, unsigned helpContext = 0);
