#pragma once

#include "platform/ByteString.h"

namespace ziqiao::cli {

// Where a path leads, following its symbolic links one by one as the
// kernel does, but never a link that its rule for sticky world-writable
// folders (fs.protected_symlinks) refuses, whether that rule is on or not:
// there a link is followed only when its owner is the follower or the
// folder's owner. A last component that does not exist, such as the file
// a dangling link names, is where a new file would go.
struct ResolvedPath {
    ByteString path;
    int error = 0;  // errno when it cannot be resolved: EACCES for a refused link
    // A link of the kernel's own is left in the path for open() to follow.
    bool kernelLink = false;

    // O_NOFOLLOW, unless the kernel is to follow the rest.
    int NoFollow() const;
};
ResolvedPath ResolveLinks(const ByteString& path);

}  // namespace ziqiao::cli
