#include "framework/MessageBox.h"

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {

// MessageBoxW: the text and caption in UTF-16, the type as given,
// task-modal where no window owns it.
int SystemMessageBox::Show(const MessageBoxRequest& request) {
    const HWND owner = ActiveOwner();
    UINT type = request.type;
    if (owner == nullptr && (type & MB_SYSTEMMODAL) == 0) type |= MB_TASKMODAL;
    const std::wstring text = Utf16(request.text);
    const std::wstring caption = Utf16(request.caption);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

}  // namespace ziqiao
