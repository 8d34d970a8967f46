// The window program on Windows: the application object, then the system's
// dialog manager. Nothing of the command line is read.
#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "framework/win32ui/Help.h"
#include "ui/ConverterDlg.h"

CConverterApp theApp;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    ziqiao::SystemMessageBox messageBoxes;
    ziqiao::HtmlHelp help;
    theApp.SetMainWindowFactory([] { return std::make_unique<CConverterDlg>(); });
    return ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(nullptr),
                                  ziqiao::ExecutableModule());
}
