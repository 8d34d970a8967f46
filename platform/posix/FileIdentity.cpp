/*
 * Identifies a file by its device and inode numbers, so different paths or descriptors that lead
 * to one file give the same pair; a failed lookup gives none.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace ziqiao {

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileIdentity> IdentityOf(const ByteString& path) {
    struct stat st {};
    // stat follows symbolic links, so a link has its target's identity.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace ziqiao
