#pragma once

class QCoreApplication;

namespace ziqiao {

// Qt's own texts (the file dialog's buttons and labels, and the like) in
// Simplified Chinese, like every text of this program, whatever the locale.
// False when Qt's translations are not installed; Qt then speaks English.
bool LoadQtTranslations(QCoreApplication& application);

}  // namespace ziqiao
