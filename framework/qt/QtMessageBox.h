#pragma once

#include <QMessageBox>

#include "framework/MessageBox.h"
#include "framework/ScopedService.h"

namespace ziqiao {

// The icon a message box type names.
QMessageBox::Icon MessageBoxIcon(unsigned type);

// Real modal message boxes: the icon of the type, the title as caption, an
// OK button, owned by the active window. Installs itself for its lifetime.
class QtMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;

private:
    ScopedService<&SetMessageBoxService> m_installed{this};
};

}  // namespace ziqiao
