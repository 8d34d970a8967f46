#pragma once

#include <memory>
#include <optional>
#include <span>

#include "convert/ConversionTable.h"
#include "convert/ScriptStage.h"
#include "convert/sets/CharacterSet.h"
#include "text/TextTypes.h"

namespace ziqiao {

// The script stage of a conversion through Unicode from `from` to `to`: by
// OpenCC's words, or character by character. Between the legacy sets the
// characters convert as `table`, the window's table of the direction, has
// them; Unicode text gets OpenCC's forms. The stage keeps no state between
// calls, so one serves every conversion of its sets at once. `list` is the
// words in WordStage's form where not OpenCC's standard ones (a region's,
// the user's); it outlives the stage.
std::unique_ptr<ScriptStage> MakeScriptStage(ConversionDirection direction, bool words, SetId from,
                                             SetId to, ConversionTable table,
                                             std::span<const char32_t> list = {});

// The sets a conversion reads and writes: -s reads BIG5 and writes GB2312,
// -t the other way, unless told otherwise; a Unicode input gives its own
// encoding back. Every pair but the window's two goes through Unicode, and
// so does an input whose set is found from its start (`fromAuto`).
struct ChosenSets {
    SetId from, to;
    bool throughUnicode;
};
ChosenSets ChooseSets(bool script, ConversionDirection direction, std::optional<SetId> from,
                      bool fromAuto, std::optional<SetId> to);

}  // namespace ziqiao
