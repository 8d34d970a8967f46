#pragma once

#include <memory>

#include "convert/ConversionTable.h"
#include "convert/ScriptStage.h"
#include "convert/sets/CharacterSet.h"
#include "text/TextTypes.h"

namespace ziqiao {

// The script stage of a conversion through Unicode from `from` to `to`: by
// OpenCC's words, or character by character. Between the legacy sets the
// characters convert as `table`, the window's table of the direction, has
// them; Unicode text gets OpenCC's forms. The stage keeps no state between
// calls, so one serves every conversion of its sets at once.
std::unique_ptr<ScriptStage> MakeScriptStage(ConversionDirection direction, bool words, SetId from,
                                             SetId to, ConversionTable table);

}  // namespace ziqiao
