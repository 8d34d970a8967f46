#pragma once

#include <optional>
#include <span>
#include <vector>

#include "convert/sets/CharacterSet.h"

namespace ziqiao {

// What --from auto makes of the start of an input.
struct Detected {
    std::optional<SetId> set;    // none where no set fits, or two fit equally
    std::vector<SetId> fitting;  // the sets that read it cleanly, narrowest first
    std::vector<SetId> considered;
};

// A byte-order mark; else valid UTF-8 (ASCII alone is UTF-8 too); else the
// narrowest set of each family that reads the sample without a bad code
// or a private-use character, and where both families do, the one whose
// reading gives the larger share of common hanzi (GB2312's first level,
// BIG5's 0xA440..0xC67E). Unless `whole`, the sample may end inside a code.
Detected DetectSet(std::span<const unsigned char> sample, bool whole);

}  // namespace ziqiao
