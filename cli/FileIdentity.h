#pragma once

#include <sys/types.h>

#include <optional>

#include "ByteString.h"

namespace ziqiao::cli {

// A regular file as the system knows it, whatever path or link leads there.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Only regular files have one: a terminal or pipe that is both input and
// output is the ordinary interactive case, not a file about to be lost.
std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityOf(const ByteString& path);

// Any kind of file: a FIFO or device named as input and as output too.
std::optional<FileIdentity> IdentityOfAnyFile(int fd);
std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path);

}  // namespace ziqiao::cli
