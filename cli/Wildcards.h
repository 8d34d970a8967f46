#pragma once

#include <set>
#include <vector>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// The file operands as the system's shell would have left them. A POSIX
// shell has expanded them already; on Windows each program expands its own
// (no file name may hold '*' or '?'), so each pattern becomes the names it
// matches, in order, and one that matches nothing stays, named in
// `unmatched`, to be said as an error in its place.
void ExpandWildcards(std::vector<ByteString>& operands, std::set<ByteString>& unmatched);

}  // namespace ziqiao::cli
