#pragma once

#include <vector>

#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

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
    FileIdentity identity{};   // of a file or folder, as walked
    bool throughLink = false;  // a followed link leads to it
};

// Symbolic links below the root are skipped unless `followLinks`; where
// they are followed, never a link that the rule for sticky world-writable
// folders refuses, and never into a folder that holds the link itself.
// Each folder is walked once, however many links lead to it. Each folder
// is opened in the one that holds it, never through a link it was not
// seen to be; one swapped meanwhile is skipped.
std::vector<TreeEntry> WalkTree(const ByteString& root, bool followLinks);

// A file as the walk saw it, to be opened as that file only.
struct WalkedFile {
    ByteString root, relative;
    FileIdentity identity{};
    bool throughLink = false;
};

// Why a file or folder swapped since the walk saw it is skipped.
const char* SwappedEntryText();

}  // namespace ziqiao::cli
