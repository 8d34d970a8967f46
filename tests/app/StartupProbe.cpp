// Starts the application object the way the program does, but with no
// table resources and no window: its two messages go to standard error,
// captioned with the title derived from this executable's own name.
#include "app/ConverterApp.h"
#include "framework/WinApp.h"

CConverterApp theApp;

int main(int argc, char** argv) {
    static const ziqiao::ResourceModule none{};
    (void)argc;
    return ziqiao::RunApplication(theApp, ziqiao::ExecutablePath(argv[0]), &none);
}
