// Starts the application object as the program does, with its own linked
// resources and no window: nothing to report when both tables are found.
#include "app/ConverterApp.h"
#include "platform/WinApp.h"
#include "resources/LinkedTables.h"

CConverterApp theApp;

int main(int argc, char** argv) {
    (void)argc;
    const int status =
        ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(argv[0]), ziqiao::ExecutableModule());
    const bool found = theApp.GetGbToBig5Table() != nullptr && theApp.GetBig5ToGbTable() != nullptr;
    return found ? status : 3;
}
