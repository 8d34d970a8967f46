#include "text/ConverterCore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "convert/Direction.h"
#include "convert/PairScan.h"
#include "platform/Memory.h"
#include "platform/StdioFile.h"
#include "text/LastByte.h"

namespace {

using ziqiao::TextBlock;

// What a split of n bytes makes: the bytes that hold lines (those after
// the last line feed hold none), the length of those lines each followed
// by CR LF, and their number.
struct SplitSize {
    std::size_t kept = 0;
    std::size_t output = 0;
    std::size_t lines = 0;
};

SplitSize MeasureSplit(const char* text, std::size_t n) {
    SplitSize size;
    if (n == 0) return size;
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    const auto* last = static_cast<const unsigned char*>(ziqiao::LastByte(u, '\n', n));
    // No line feed: the whole text is one line, a final CR kept in it, and
    // the CR LF after it is all new.
    size.kept = last == nullptr ? n : static_cast<std::size_t>(last - u) + 1;
    // One pass the compiler vectorises: line feeds, those after a CR, tabs.
    std::size_t lineFeeds = u[0] == '\n', crLf = 0, tabs = u[0] == '\t';
    for (std::size_t i = 1; i < size.kept; ++i) {
        const bool lf = u[i] == '\n';
        lineFeeds += lf;
        crLf += lf & (u[i - 1] == '\r');
        tabs += u[i] == '\t';
    }
    size.lines = last == nullptr ? 1 : lineFeeds;
    const std::size_t added = last == nullptr ? 2 : lineFeeds - crLf;
    // A tab grows by 7, a bare LF by the CR put before it; CR LF stays.
    size.output = size.kept + 7 * tabs + added;
    return size;
}

// Copies [from, to) of `d` so that it ends at `w`, tabs widened to eight
// blanks, from the back; returns where it begins. Writing never overtakes
// reading: what lies before any byte grows by at least as much as it.
std::size_t WidenBackward(char* d, std::size_t from, std::size_t to, std::size_t w) {
    while (to > from) {
        const auto* tab = static_cast<const char*>(ziqiao::LastByte(d + from, '\t', to - from));
        const std::size_t run = tab == nullptr ? from : static_cast<std::size_t>(tab - d) + 1;
        w -= to - run;
        std::memmove(d + w, d + run, to - run);
        if (tab == nullptr) break;
        w -= 8;
        std::memset(d + w, ' ', 8);
        to = run - 1;
    }
    return w;
}

// Turns the text at the front of `block` (`size.kept` bytes of it used)
// into its lines, each followed by CR LF, in place, from the back. The
// block must have room for size.output bytes.
std::vector<std::uint64_t> ShapeInPlace(TextBlock& block, const SplitSize& size) {
    std::vector<std::uint64_t> index((size.lines + LineList::kIndexStep - 1) /
                                     LineList::kIndexStep);
    char* const d = block.data();
    std::size_t w = size.output;
    std::size_t r = size.kept;
    std::size_t line = size.lines;
    const bool oneLine = size.lines == 1 && (size.kept == 0 || d[size.kept - 1] != '\n');
    while (line > 0) {
        std::size_t lineEnd = r;
        std::size_t lineStart = 0;
        if (!oneLine) {
            lineEnd = r - 1;  // the line feed
            const auto* previous = static_cast<const char*>(ziqiao::LastByte(d, '\n', lineEnd));
            lineStart = previous == nullptr ? 0 : static_cast<std::size_t>(previous - d) + 1;
            if (lineEnd > lineStart && d[lineEnd - 1] == '\r') --lineEnd;
        }
        w -= 2;
        d[w] = '\r';
        d[w + 1] = '\n';
        w = WidenBackward(d, lineStart, lineEnd, w);
        if (--line % LineList::kIndexStep == 0) index[line / LineList::kIndexStep] = w;
        r = lineStart;
    }
    block.Resize(size.output);
    return index;
}

// The split of `text` into lines, each followed by CR LF, in the block
// itself, as measured; returns the number of lines. The block has room for
// the measured output already.
std::int64_t SplitInPlace(std::shared_ptr<TextBlock> text, const SplitSize& size, LineList& lines) {
    std::vector<std::uint64_t> index = ShapeInPlace(*text, size);
    lines.Assign(std::move(text), size.lines, std::move(index));
    return static_cast<std::int64_t>(size.lines);
}

}  // namespace

std::int64_t ziqiao::ConverterCore::SplitLines() {
    m_lines.clear();
    if (m_strText.empty()) return 0;
    // A copy to cut up: the text buffer stays as it is.
    const SplitSize size = MeasureSplit(m_strText.data(), m_strText.size());
    auto block = std::make_shared<TextBlock>();
    block->Reserve(size.output);
    std::memcpy(block->data(), m_strText.data(), size.kept);
    block->Resize(size.kept);
    return SplitInPlace(std::move(block), size, m_lines);
}

namespace {
using ScanFunction = void (*)(ConversionTable, unsigned char*, std::size_t);

void ConvertLines(LineList& lines, std::int64_t count, ConversionTable table, ScanFunction scan) {
    // Nothing may read a table that start-up could not obtain.
    if (table == nullptr) return;
    const auto n =
        std::min(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), lines.size());
    if (n == 0) return;
    // The lines lie one after the other, each followed by CR LF, and neither
    // byte is a lead or a trail: one scan over them all pairs exactly what
    // a scan of each line would. In place: the scan never reads what it wrote.
    const std::size_t end = lines.Offset(n);
    scan(table, reinterpret_cast<unsigned char*>(lines.MutableText()), end);
}
}  // namespace

void ziqiao::ConverterCore::Convert(ConversionDirection direction) {
    const ziqiao::DirectionRules& rules = ziqiao::RulesOf(direction);
    ConvertLines(m_lines, GetLineCount(), GetTables().*rules.table, rules.convertLine);
}

ziqiao::RunOutcome ziqiao::ConverterCore::RunConversion() {
    if (m_strTargetPath.empty() || m_strSourcePath.empty())
        return ziqiao::RunOutcome::FilesNotChosen;
    // A direction whose table start-up could not obtain opens no file.
    if (GetTables().*ziqiao::RulesOf(Direction()).table == nullptr)
        return ziqiao::RunOutcome::TableMissing;

    // The buffer is emptied before the source is opened: a source that
    // cannot be opened leaves it empty.
    m_strText.clear();
    CStdioFile source(m_strSourceShown, CStdioFile::typeBinary | CStdioFile::modeRead);
    ReadSource(source);
    BuildLines();
    WriteTarget();
    // The source is held until the target is written.
    source.Close();
    // Only now is the conversion known to be on disk.
    return ziqiao::RunOutcome::Converted;
}

std::size_t ziqiao::ConverterCore::HalfTheMemory() {
    const std::uint64_t half = ziqiao::PhysicalMemory() / 2;
    // A system that does not say gets no bound, as before.
    return half == 0 || half > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(half);
}

void ziqiao::ConverterCore::ReadSource(CStdioFile& source, const Advance& advance) {
    // Every byte of it, and a line feed. One read takes a regular file
    // whole; a device is read until it ends.
    ziqiao::TextBlock& text = m_strText.Fill();
    const std::int64_t length = source.GetLength();
    // Room for the lines too, which are this text plus a CR for each bare
    // LF and 7 bytes for each tab: the usual text then needs no more.
    const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
    const std::size_t limit = length >= 0 ? SIZE_MAX : m_unsizedSourceLimit;
    text.Reserve(length >= 0 ? bytes + bytes / 16 + 64 : std::min(std::size_t{1} << 20, limit));
    for (;;) {
        // Always room for one byte more than a file of the length found
        // holds, so that its end is seen by this same read.
        if (text.capacity() - text.size() < 2) {
            if (text.capacity() >= limit) throw std::bad_alloc();
            text.Reserve(std::min(text.capacity() * 2, limit));
        }
        std::size_t room = text.capacity() - text.size() - 1;
        if (advance) room = std::min(room, kStepBytes);
        const std::size_t n = source.Read(text.data() + text.size(), room);
        text.Resize(text.size() + n);
        m_strText.Sync();
        if (advance) advance(n);
        if (n < room) break;
    }
    text.data()[text.size()] = '\n';
    text.Resize(text.size() + 1);
    m_strText.Sync();
}

void ziqiao::ConverterCore::BuildLines() {
    // The text is split in its own block: it is not needed again, and the
    // lines then cost no second copy of it.
    m_lines.clear();
    {
        const SplitSize size = MeasureSplit(m_strText.data(), m_strText.size());
        std::shared_ptr<ziqiao::TextBlock> text = m_strText.Take();
        try {
            text->Reserve(size.output);
        } catch (...) {
            m_strText.Share(text, text->size());
            throw;
        }
        m_nLineCount = SplitInPlace(std::move(text), size, m_lines);
    }
    Convert(Direction());
}

void ziqiao::ConverterCore::WriteTarget(const Advance& advance) {
    // The target, replaced only once all of it is written. Its failures
    // are reported like the source's: the source closes as the run
    // unwinds, and the dispatch shows the report.
    CStdioFile target(m_strTargetShown, CStdioFile::modeCreate | CStdioFile::modeWrite |
                                            CStdioFile::typeBinary | CStdioFile::modeReplace);
    // The output text is the lines with their CR LF, as they are held.
    const auto count = std::min(static_cast<std::size_t>(m_nLineCount), m_lines.size());
    m_strText.Share(m_lines.Block(), m_lines.Offset(count));
    if (!advance) {
        target.Write(m_strText.data(), m_strText.size());
    } else {
        for (std::size_t from = 0; from < m_strText.size(); from += kStepBytes) {
            const std::size_t n = std::min(kStepBytes, m_strText.size() - from);
            target.Write(m_strText.data() + from, n);
            advance(n);
        }
    }
    target.Close();
}
