#pragma once

#include <QMessageBox>

#include "framework/MessageBox.h"

namespace ziqiao {

// The icon a message box type names. The boxes themselves are
// SystemMessageBox: Qt's, with the icon of the type, the title as caption
// and an OK button.
QMessageBox::Icon MessageBoxIcon(unsigned type);

}  // namespace ziqiao
