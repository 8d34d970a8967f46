#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// A file as the system knows it, whatever path or link leads there.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Any kind of file: a FIFO or device named as input and as output too.
std::optional<FileIdentity> IdentityOfAnyFile(int fd);
std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path);

}  // namespace ziqiao::cli
