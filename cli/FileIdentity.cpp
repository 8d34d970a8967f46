#include "cli/FileIdentity.h"

#include <sys/stat.h>

namespace ziqiao::cli {
std::optional<FileIdentity> IdentityOfAnyFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace ziqiao::cli
