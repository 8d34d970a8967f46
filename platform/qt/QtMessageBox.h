#pragma once

#include <QMessageBox>

#include "platform/MessageBox.h"

namespace ziqiao {

// The icon a message box type names.
QMessageBox::Icon MessageBoxIcon(unsigned type);

// Real modal message boxes: the icon of the type, the title as caption, an
// OK button, owned by the active window. Installs itself for its lifetime.
class QtMessageBox final : public MessageBoxService {
public:
    QtMessageBox();
    ~QtMessageBox() override;
    QtMessageBox(const QtMessageBox&) = delete;
    QtMessageBox& operator=(const QtMessageBox&) = delete;

    int Show(const MessageBoxRequest& request) override;

private:
    MessageBoxService* m_previous;
};

}  // namespace ziqiao
