#pragma once

namespace ziqiao::cli {

// A temporary file must not outlive an interrupt either: on SIGINT, SIGTERM,
// SIGHUP, SIGPIPE or SIGQUIT the pending one is removed before the signal
// takes its usual course; SIGXFSZ makes the write fail instead, reported as
// a file too large. A signal the caller ignores is left ignored. Only the
// program's own main() installs the handlers.
void InstallInterruptCleanup();

// The temporary file being written, or null once it is renamed or removed.
void SetPendingTemporary(const char* path);

}  // namespace ziqiao::cli
