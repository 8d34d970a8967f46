#include "ConverterCore.h"

#include <algorithm>
#include <cstring>

#include "ConverterApp.h"
#include "LineConverter.h"
#include "Memory.h"
#include "MessageBox.h"
#include "StdioFile.h"

struct CConverterCore::LineArena {
    explicit LineArena(std::size_t size)
        : block(std::make_unique_for_overwrite<char[]>(size)),
          // Should the estimate ever fall short, the rest comes from the heap.
          resource(block.get(), size, std::pmr::new_delete_resource()) {
        ziqiao::PreferHugePages(block.get(), size);
    }
    std::unique_ptr<char[]> block;
    std::pmr::monotonic_buffer_resource resource;
};

void CConverterCore::LineArenaDeleter::operator()(LineArena* arena) const { delete arena; }

namespace {
std::size_t CountByte(const char* p, const char* end, char byte) {
    std::size_t count = 0;
    while (
        (p = static_cast<const char*>(std::memchr(p, byte, static_cast<std::size_t>(end - p))))) {
        ++count;
        ++p;
    }
    return count;
}
}  // namespace

std::int64_t CConverterCore::SplitLines() {
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_lineArena.reset();
    if (m_strText.empty()) return 0;

    const char* p = m_strText.data();
    const char* const end = p + m_strText.size();
    // Every line's bytes, tabs widened, with a terminating zero each.
    const std::size_t lineFeeds = CountByte(p, end, '\n');
    const std::size_t tabs = CountByte(p, end, '\t');
    const std::size_t lines = std::max<std::size_t>(lineFeeds, 1);
    m_lineArena.reset(new LineArena(m_strText.size() + 7 * tabs + lines));
    const std::pmr::polymorphic_allocator<char> alloc(&m_lineArena->resource);
    m_lines.reserve(lines);

    const char* lf = static_cast<const char*>(std::memchr(p, '\n', m_strText.size()));
    if (lf == nullptr) lf = end;  // no line feed: the whole text is one line
    for (;;) {
        const char* lineEnd = lf;
        if (lf != end && lineEnd != p && lineEnd[-1] == '\r') --lineEnd;
        const auto length = static_cast<std::size_t>(lineEnd - p);
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', length));
        if (tab == nullptr) {
            m_lines.emplace_back(p, length, alloc);
        } else {
            Line& line = m_lines.emplace_back(alloc);
            line.reserve(length + 7 * static_cast<std::size_t>(std::count(p, lineEnd, '\t')));
            for (const char* q = p; q != lineEnd; ++q) {
                if (*q == '\t')
                    line.append(8, ' ');
                else
                    line.push_back(*q);
            }
        }
        if (lf == end) break;
        p = lf + 1;
        lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr) break;  // bytes after the last line feed form no line
    }
    return static_cast<std::int64_t>(m_lines.size());
}

namespace {
using ScanFunction = void (*)(ConversionTable, unsigned char*, std::size_t);

void ConvertLines(LineList& lines, std::int64_t count, ConversionTable table, ScanFunction scan) {
    // Nothing may read a table that start-up could not obtain.
    if (table == nullptr) return;
    const auto n =
        std::min(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), lines.size());
    for (std::size_t i = 0; i < n; ++i) {
        Line& line = lines[i];
        if (line.empty()) continue;
        // In place: the scan never looks at a byte it has written.
        scan(table, reinterpret_cast<unsigned char*>(line.data()), line.size());
    }
}
}  // namespace

void CConverterCore::ConvertToSimplified() {
    const CConverterApp* app = GetConverterApp();
    ConvertLines(m_lines, GetLineCount(), app != nullptr ? app->GetBig5ToGbTable() : nullptr,
                 &ziqiao::ConvertLineToSimplified);
}

void CConverterCore::ConvertToTraditional() {
    const CConverterApp* app = GetConverterApp();
    ConvertLines(m_lines, GetLineCount(), app != nullptr ? app->GetGbToBig5Table() : nullptr,
                 &ziqiao::ConvertLineToTraditional);
}

void CConverterCore::OnConvert() {
    // 1. Both files must be chosen.
    if (m_strTargetPath.empty() || m_strSourcePath.empty()) {
        AfxMessageBox(ziqiao::kChooseFilesText);
        return;
    }
    // A direction whose table start-up could not obtain opens no file.
    const CConverterApp* app = GetConverterApp();
    const bool simplified = m_nDirection == ToSimplified;
    if (app == nullptr ||
        (simplified ? app->GetBig5ToGbTable() : app->GetGbToBig5Table()) == nullptr) {
        AfxMessageBox(simplified ? ziqiao::kMissingBig5ToGbText : ziqiao::kMissingGbToBig5Text);
        return;
    }

    // 2-5. The source, every byte of it, in pieces of 254 bytes, and a line feed.
    m_strText.clear();
    CStdioFile source(m_strSourceShown, CStdioFile::typeBinary | CStdioFile::modeRead);
    if (const std::int64_t length = source.GetLength(); length > 0) {
        // Room for the output too, which is this text plus a CR for each bare
        // LF and 7 bytes for each tab: the usual text then needs no second block.
        const auto bytes = static_cast<std::size_t>(length);
        m_strText.reserve(bytes + bytes / 16 + 64);
        ziqiao::PreferHugePages(m_strText.data(), m_strText.capacity());
    }
    // Pieces of 254 bytes, each read straight onto the end of the text.
    constexpr std::size_t kPiece = 254;
    std::size_t n = 0;
    do {
        const std::size_t at = m_strText.size();
        m_strText.resize(at + kPiece);
        n = source.Read(m_strText.data() + at, kPiece);
        m_strText.resize(at + n);
    } while (n == kPiece);
    m_strText.push_back('\n');

    // 6-7. Split and convert.
    m_nLineCount = SplitLines();
    if (simplified)
        ConvertToSimplified();
    else
        ConvertToTraditional();

    // 9-13. The target. Its failures are reported like the source's: the
    // source closes as this scope unwinds, and the dispatch shows the report.
    CStdioFile target(m_strTargetShown,
                      CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary);
    const auto count = std::min(static_cast<std::size_t>(m_nLineCount), m_lines.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += m_lines[i].size() + 2;
    m_strText.clear();
    if (total > m_strText.capacity()) {
        // Let go of the old block before taking one of the exact size.
        ByteString().swap(m_strText);
        m_strText.reserve(total);
        ziqiao::PreferHugePages(m_strText.data(), m_strText.capacity());
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_strText.append(m_lines[i].data(), m_lines[i].size());
        m_strText.append("\r\n", 2);
    }
    target.Write(m_strText.data(), m_strText.size());
    target.Close();
    source.Close();
    // Only now is the conversion known to be on disk.
    AfxMessageBox(ziqiao::kConvertedText);
}
