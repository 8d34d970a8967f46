/*
 * Loads Qt's own Chinese catalogue and installs it for the application, whatever the system locale
 * is.
 */
#include "framework/qt/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace ziqiao {

bool LoadQtTranslations(QCoreApplication& application) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // On failure the unique_ptr still owns the translator and deletes it on return.
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    // Installed, it lives as long as the application that owns it.
    translator.release()->setParent(&application);
    return true;
}

}  // namespace ziqiao
