#include "cli/LinkResolution.h"

#include <cerrno>

// Windows follows its own links and junctions as it opens a path, and has
// no sticky folders whose links could be refused: a path is where it leads.
namespace ziqiao::cli {

int ResolvedPath::NoFollow() const { return 0; }

ResolvedPath ResolveLinks(const ByteString& path) {
    if (path.empty()) return {path, ENOENT};
    return {path, 0};
}

}  // namespace ziqiao::cli
