#include "framework/win32ui/Shell.h"

#include <shellapi.h>

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {

bool ShellOpen(const ByteString& path) {
    if (ShellService* installed = InstalledShellService()) return installed->Open(path);
    SystemShell system;
    return system.Open(path);
}

bool SystemShell::Open(const ByteString& path) {
    const std::wstring file = Utf16(path);
    const HINSTANCE result =
        ShellExecuteW(ActiveOwner(), L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Above 32 is success; the value is no handle, only a number.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace ziqiao
