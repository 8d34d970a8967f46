#include "cli/FileIdentity.h"

namespace ziqiao::cli {

std::optional<FileIdentity> IdentityOfAnyFile(int fd) { return IdentityOf(fd); }

std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path) { return IdentityOf(path); }

}  // namespace ziqiao::cli
