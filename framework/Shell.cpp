/*
 * Keeps the one installed shell service, null until set, without owning it.
 */
#include "framework/Shell.h"

#include <utility>

namespace ziqiao {
namespace {
ShellService* g_service = nullptr;
}

ShellService* SetShellService(ShellService* service) { return std::exchange(g_service, service); }

ShellService* InstalledShellService() { return g_service; }

}  // namespace ziqiao
