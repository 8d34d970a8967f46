// Starts the application object as the program does, with its own linked
// resources and no window: nothing to report when both tables are found.
// With --code-page it gives instead the code page its manifest set.
#include <windows.h>

#include <string_view>

#include "app/ConverterApp.h"
#include "framework/WinApp.h"
#include "resources/LinkedTables.h"

CConverterApp theApp;

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--code-page") return static_cast<int>(GetACP());
    const int status =
        ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(argv[0]), ziqiao::ExecutableModule());
    const bool found = theApp.GetGbToBig5Table() != nullptr && theApp.GetBig5ToGbTable() != nullptr;
    return found ? status : 3;
}
