#include "cli/Wildcards.h"

namespace ziqiao::cli {

// The shell expanded them; a '*' still there is a name the user quoted.
void ExpandWildcards(std::vector<ByteString>& /*operands*/, std::set<ByteString>& /*unmatched*/) {}

}  // namespace ziqiao::cli
