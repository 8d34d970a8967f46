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

// Copies the ACL and the other extended attributes of the file at `from`
// onto `to`, as sed -i and sort -o keep them. Without its ACL, the group
// bits of the mode (the mask) would become the owning group's own rights;
// so set it after the mode. A name the new file may not carry (trusted.*,
// security.* for a user) is left behind; the ACL is not. Returns 0, or the
// error that kept the ACL from the new file.
int CopyExtendedAttributes(const ByteString& from, int to);

}  // namespace ziqiao
