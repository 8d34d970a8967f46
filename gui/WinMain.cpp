// The window program on Windows: the application object, then the system's
// dialog manager. The command line names the file to convert, as "open
// with" gives it.
#include <string>

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "platform/win32/Utf16.h"

#include <shellapi.h>
#include "framework/win32ui/Help.h"
#include "ui/ConverterDlg.h"

CConverterApp theApp;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    ziqiao::SystemMessageBox messageBoxes;
    ziqiao::HtmlHelp help;
    ByteString source;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        if (argc > 1) {
            std::wstring full(MAX_PATH, L'\0');
            DWORD n =
                GetFullPathNameW(argv[1], static_cast<DWORD>(full.size()), full.data(), nullptr);
            if (n >= full.size()) {
                full.resize(n);
                n = GetFullPathNameW(argv[1], n, full.data(), nullptr);
            }
            full.resize(n < full.size() ? n : 0);
            source = ziqiao::Utf8(full.empty() ? std::wstring(argv[1]) : full);
        }
        LocalFree(argv);
    }
    theApp.SetMainWindowFactory([source] {
        auto window = std::make_unique<CConverterDlg>();
        if (!source.empty()) window->ChooseSource(source);
        return window;
    });
    return ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(nullptr),
                                  ziqiao::ExecutableModule());
}
