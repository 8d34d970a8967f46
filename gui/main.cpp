// The window program: the application object, then the framework's entry.
#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "framework/qt/Help.h"
#include "framework/qt/Translations.h"
#include "ui/ConverterDlg.h"

CConverterApp theApp;

int main(int argc, char** argv) {
    // Qt takes its own options (-platform and the like); what is left names
    // the file to convert, as "open with" from the desktop gives it.
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const ByteString source =
        arguments.size() > 1
            ? QFile::encodeName(QFileInfo(arguments[1]).absoluteFilePath()).toStdString()
            : ByteString();
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIQIAO_APP_ID));
    ziqiao::LoadQtTranslations(application);

    ziqiao::SystemMessageBox messageBoxes;
    ziqiao::HtmlHelp help(ZIQIAO_DATA_FROM_BIN);
    theApp.SetMainWindowFactory([source] {
        auto window = std::make_unique<CConverterDlg>();
        if (!source.empty()) window->ChooseSource(source);
        return window;
    });
    return ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(argv[0]),
                                  ziqiao::ExecutableModule());
}
