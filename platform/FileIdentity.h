#pragma once

#include <cstdint>
#include <optional>

#include "platform/ByteString.h"

namespace ziqiao {

// A file as the system knows it, whatever path or link leads there: the
// device and inode on POSIX, the volume serial and file index on Windows
// (where stat gives every file the inode 0).
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t file;
    bool operator==(const FileIdentity&) const = default;
};

// The file open as `fd` (on Windows a C runtime descriptor), of any kind.
std::optional<FileIdentity> IdentityOf(int fd);
// The file at `path`, links followed; a folder too. Nothing when there is none.
std::optional<FileIdentity> IdentityOf(const ByteString& path);

}  // namespace ziqiao
