#pragma once

namespace ziqiao::cli {

// A temporary file must not outlive an interrupt either: on SIGINT, SIGTERM,
// SIGHUP or SIGPIPE the pending one is removed before the signal takes its
// usual course. Only the program's own main() installs the handlers.
void InstallInterruptCleanup();

// The temporary file being written, or null once it is renamed or removed.
void SetPendingTemporary(const char* path);

}  // namespace ziqiao::cli
