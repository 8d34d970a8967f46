#include "framework/Shell.h"

namespace ziqiao {
namespace {
ShellService* g_service = nullptr;
}

ShellService* SetShellService(ShellService* service) {
    ShellService* previous = g_service;
    g_service = service;
    return previous;
}

ShellService* InstalledShellService() { return g_service; }

}  // namespace ziqiao
