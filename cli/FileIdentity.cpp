#include "cli/FileIdentity.h"

#include "cli/System.h"

namespace ziqiao::cli {

// Through the command line's own status, which knows every kind of file.
std::optional<FileIdentity> IdentityOfAnyFile(int fd) {
    FileStatus status;
    if (StatusOf(fd, status) != 0) return std::nullopt;
    return status.identity;
}

std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path) { return IdentityOf(path); }

bool SameFile(const std::optional<FileIdentity>& a, const FileIdentity& b) {
    if (!a) return false;
    if (*a == b) return true;
    return (a->volume == kUnknownVolume) != (b.volume == kUnknownVolume) && a->file == b.file;
}

}  // namespace ziqiao::cli
