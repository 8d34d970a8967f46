#include "cli/InterruptCleanup.h"

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

// The console calls its handlers on a thread of their own, so the removal
// may allocate. A temporary file is open with FILE_SHARE_DELETE: it goes
// with the process's last handle on it.
namespace ziqiao::cli {
namespace {

BOOL WINAPI RemovePendingAndStop(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ForEachPendingTemporary([](const char* path) { DeleteFileW(Win32Path(path).c_str()); });
            // As the system's own handler ends it (Wine's would end it with 0).
            ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ForEachPendingTemporary([](const char* path) { DeleteFileW(Win32Path(path).c_str()); });
            break;
        default:
            break;
    }
    return FALSE;  // the system's own handler then ends the process
}

}  // namespace

void InstallInterruptCleanup() { SetConsoleCtrlHandler(RemovePendingAndStop, TRUE); }

}  // namespace ziqiao::cli
