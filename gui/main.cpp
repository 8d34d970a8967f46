// The window program: the application object, then the framework's entry.
#include <QApplication>

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "framework/qt/Help.h"
#include "framework/qt/Translations.h"
#include "ui/ConverterDlg.h"

CConverterApp theApp;

int main(int argc, char** argv) {
    // Qt takes its own options (-platform and the like); nothing else of
    // the command line is read.
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIQIAO_APP_ID));
    ziqiao::LoadQtTranslations(application);

    ziqiao::SystemMessageBox messageBoxes;
    ziqiao::HtmlHelp help(ZIQIAO_DATA_FROM_BIN);
    theApp.SetMainWindowFactory([] { return std::make_unique<CConverterDlg>(); });
    return ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(argv[0]),
                                  ziqiao::ExecutableModule());
}
