#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/ByteString.h"

// What a new file that replaces another takes over from it, for the
// window's run and the command line alike.
namespace ziqiao {

// Where the last folder separator of `path` is, or npos: '/' here, '/' or
// '\\' on Windows.
std::size_t LastSeparator(const ByteString& path);

// Whether the folder that would hold `path` exists (true for a bare name).
bool ParentFolderExists(const ByteString& path);

// The folder of `path` as open() takes it: "." for a bare name, "a/b" for "a/b/".
ByteString FolderOf(const ByteString& path);

// The last name in `path`, trailing slashes aside: "b" for "a/b/", "" for "/".
ByteString BaseName(const ByteString& path);

// Syncs a folder, so that a rename in it reaches the disk; best effort, as
// the file itself is in place by then.
void SyncFolder(const ByteString& folder);

// The mode a file created now gets: 0666 less the umask.
mode_t NewFileMode();

}  // namespace ziqiao
