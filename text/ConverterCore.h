#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "convert/ConversionTable.h"
#include "convert/Direction.h"
#include "platform/ByteString.h"
#include "platform/StdioFile.h"
#include "text/TextTypes.h"

namespace ziqiao {
// How a run ended, where it did not end in a failure.
enum class RunOutcome {
    Converted,
    FilesNotChosen,  // a path is missing: nothing was opened
    TableMissing,    // start-up could not obtain the direction's table
};

// The conversion state and work of the main window, without the window:
// the chosen paths and direction, the text buffer and its lines, the line
// converters and the conversion run. The window derives from it.
class ConverterCore {
public:
    ConverterCore() = default;
    virtual ~ConverterCore() = default;
    ConverterCore(const ConverterCore&) = delete;
    ConverterCore& operator=(const ConverterCore&) = delete;

    // Rebuilds m_lines from m_strText: a tab becomes eight blanks, the text
    // is cut at each line feed, and a carriage return directly before a line
    // feed is dropped. Bytes after the last line feed form no line; a text
    // without a line feed is one line. Returns the number of lines.
    std::int64_t SplitLines();
    std::int64_t GetTextLength() const { return static_cast<std::int64_t>(m_strText.size()); }
    std::int64_t GetLineCount() const { return m_nLineCount; }

    // Where the two tables come from: the owner's source, asked at the start
    // of each conversion; without one there are none.
    using TableSource = std::function<ziqiao::ConversionTables()>;
    void SetTableSource(TableSource source) { m_tableSource = std::move(source); }
    ziqiao::ConversionTables GetTables() const {
        return m_tableSource ? m_tableSource() : ziqiao::ConversionTables{};
    }

    // How much of a source of no known length (a device, a pipe) is read
    // before the run gives up as out of memory: half the machine's memory
    // unless set. /dev/zero would otherwise grow the text until the system
    // ends the program.
    void SetUnsizedSourceLimit(std::size_t bytes) { m_unsizedSourceLimit = bytes; }

    // Convert the first GetLineCount() lines in place through the table of
    // their direction.
    void ConvertToSimplified() { Convert(ToSimplified); }
    void ConvertToTraditional() { Convert(ToTraditional); }
    void Convert(ConversionDirection direction);
    // The direction m_nDirection chooses: ToSimplified, or else ToTraditional.
    ConversionDirection Direction() const {
        return ziqiao::RulesOf(static_cast<ConversionDirection>(m_nDirection)).direction;
    }

    // The whole run: source read, split, converted, joined with CR LF and
    // written to the target. Failures leave it as exceptions, for the
    // command dispatch to report; the user's own mistakes come back as the
    // outcome, for the window to tell.
    ziqiao::RunOutcome RunConversion();

    // The run's three steps, in its order. Reading: every byte of the open
    // source into m_strText, and a line feed. Building: m_strText split
    // into m_lines and converted in the chosen direction. Writing: the
    // lines, each followed by CR LF, to the target, which then holds them;
    // m_strText becomes that output.
    // `advance`, when given, is told of the bytes each read or write moved,
    // which are then at most kStepBytes long.
    using Advance = std::function<void(std::size_t bytes)>;
    static constexpr std::size_t kStepBytes = 4 * 1024 * 1024;
    void ReadSource(CStdioFile& source, const Advance& advance = {});
    void BuildLines();
    void WriteTarget(const Advance& advance = {});

    TextBuffer m_strText{std::string_view("\n")};
    ByteString m_strSourcePath;
    ByteString m_strTargetPath;
    ByteString m_strSourceShown;
    ByteString m_strTargetShown;
    std::int32_t m_nDirection = ToSimplified;

    LineList m_lines;
    std::int64_t m_nLineCount = 0;

private:
    static std::size_t HalfTheMemory();

    TableSource m_tableSource;
    std::size_t m_unsizedSourceLimit = HalfTheMemory();
};

}  // namespace ziqiao
