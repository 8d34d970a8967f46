#pragma once

#include "platform/Resources.h"

namespace ziqiao {

// The resources linked into this program as data: GBTOBIG and BIGTOGB.
const ResourceModule& ExecutableResources();

}  // namespace ziqiao
