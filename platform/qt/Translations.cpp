/*
 * Loads Qt's own Chinese texts and installs them for the application.
 */
#include "platform/qt/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ziqiao {

bool LoadQtTranslations(QCoreApplication& application) {
    // installTranslator takes no ownership, so the application is the parent and keeps the
    // translator alive; a failed load deletes it early.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace ziqiao
