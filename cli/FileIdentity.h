#pragma once

#include <optional>

#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

namespace ziqiao::cli {

using ziqiao::FileIdentity;

// Any kind of file: a FIFO or device named as input and as output too.
std::optional<FileIdentity> IdentityOfAnyFile(int fd);
std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path);

}  // namespace ziqiao::cli
