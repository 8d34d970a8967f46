#pragma once

#include <cstddef>

namespace ziqiao::cli {

// A temporary file must not outlive an interrupt either: on SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGQUIT and every other signal that ends the process by
// default (USR1, USR2, ALRM, VTALRM, PROF, PWR, the real-time ones) the
// named ones pending are removed before the signal takes its usual course
// (on Linux a temporary has no name until it is put in place); SIGXFSZ makes the write fail
// instead, reported as a file too large. A signal the caller ignores is left ignored. On Windows
// Ctrl-C, Ctrl-Break and the console's closing do the same through the
// console's control handler. Only the program's own main() installs them.
void InstallInterruptCleanup();

// Temporary files being written, or written and waiting to be renamed: each
// is added when made and removed once renamed or removed. Up to
// kMaxPendingTemporaries are looked after at once, while their paths fit in
// the room left (a caller keeps PATH_MAX of it for the next).
inline constexpr int kMaxPendingTemporaries = 256;
void AddPendingTemporary(const char* path);
void RemovePendingTemporary(const char* path);
std::size_t PendingTemporaryRoom();

// Hands each pending path to `remove`; safe in a signal handler, as it
// neither allocates nor locks.
void ForEachPendingTemporary(void (*remove)(const char* path));

}  // namespace ziqiao::cli
