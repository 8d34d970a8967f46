#pragma once

#include "convert/ConversionTable.h"
#include "text/ConverterCore.h"

// A run's table source that always gives `tables`, where a test, a fuzz
// target or a benchmark stands in for the application object.
inline ziqiao::ConverterCore::TableSource FixedTables(ziqiao::ConversionTables tables) {
    return [tables] { return tables; };
}
