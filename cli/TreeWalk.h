#pragma once

#include <vector>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// What lies below a folder named for -r, in the order it is to be made:
// each folder before what it holds, names in byte order.
struct TreeEntry {
    enum class Kind {
        File,     // a regular file, or a link to one that is followed
        Folder,   // to be made under the output folder
        Skipped,  // not converted: `why` says what it is
        Failed,   // could not be looked at: `error` is the errno
    };
    Kind kind = Kind::File;
    ByteString path;      // the root's path, then the names below it
    ByteString relative;  // below the root, "a/b"; names kept byte for byte
    ByteString why;
    int error = 0;
};

// Symbolic links below the root are skipped unless `followLinks`; where
// they are followed, never a link that the rule for sticky world-writable
// folders refuses, and never into a folder that holds the link itself.
std::vector<TreeEntry> WalkTree(const ByteString& root, bool followLinks);

}  // namespace ziqiao::cli
