#pragma once

#include "convert/PairScan.h"
#include "framework/MessageBox.h"
#include "resources/LinkedTables.h"
#include "tests/support/FixedTables.h"
#include "tests/support/RecordingMessageBox.h"
#include "text/ConverterCore.h"

namespace ziqiao::cli::test {

// The program's own tables, as the window has them; message boxes are
// recorded, never shown.
struct WindowApp {
    RecordingMessageBox boxes;
    ConversionTables tables = FindTables().tables;

    ConversionTable Table(ConversionDirection direction) const {
        return direction == ToSimplified ? tables.big5ToGb : tables.gbToBig5;
    }
};

// What the window's run makes of `source`, without files: the text read
// with its added line feed, split, converted and joined with CR LF.
inline ByteString WindowOutput(const ByteString& source, ConversionDirection direction) {
    const WindowApp window;
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(window.tables));
    core.m_strText = source + "\n";
    core.m_nLineCount = core.SplitLines();
    if (direction == ToSimplified)
        core.ConvertToSimplified();
    else
        core.ConvertToTraditional();
    ByteString out;
    for (std::int64_t i = 0; i < core.m_nLineCount; ++i) {
        out += core.m_lines[static_cast<std::size_t>(i)].view();
        out += "\r\n";
    }
    return out;
}

// The code pairs of `source` converted, every other byte as it was.
inline ByteString RawOutput(ByteString source, ConversionDirection direction) {
    const WindowApp window;
    auto* data = reinterpret_cast<unsigned char*>(source.data());
    if (direction == ToSimplified)
        ScanToSimplified(window.Table(direction), data, source.size());
    else
        ScanToTraditional(window.Table(direction), data, source.size());
    return source;
}

}  // namespace ziqiao::cli::test
