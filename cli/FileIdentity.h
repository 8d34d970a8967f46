#pragma once

#include <cstdint>
#include <optional>

#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

namespace ziqiao::cli {

using ziqiao::FileIdentity;

// Any kind of file: a FIFO or device named as input and as output too.
std::optional<FileIdentity> IdentityOfAnyFile(int fd);
std::optional<FileIdentity> IdentityOfAnyFile(const ByteString& path);

// The volume of a file whose volume the system does not give: under Wine,
// one that the Unix side opened for the process (a shell's redirection).
inline constexpr std::uint64_t kUnknownVolume = ~std::uint64_t{0} - 1;

// One file: the same identity, or the same index where a volume is unknown.
bool SameFile(const std::optional<FileIdentity>& a, const FileIdentity& b);

}  // namespace ziqiao::cli
