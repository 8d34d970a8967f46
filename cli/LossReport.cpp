#include "LossReport.h"

#include <cstdio>

#include "TraditionalCandidates.h"

namespace ziqiao::cli {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

void AppendCode(ByteString& out, unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code & 0xFFFFu);
    out += text;
}

void AppendPosition(ByteString& out, const ByteString& path, const PairSeen& pair) {
    out += path;
    out += ':';
    out += std::to_string(pair.line);
    out += ':';
    out += std::to_string(pair.column);
    out += ": ";
    AppendCode(out, pair.source);
}

}  // namespace

LossReport::LossReport(ByteString path, ConversionDirection direction, Emit emit)
    : m_path(std::move(path)), m_direction(direction), m_emit(std::move(emit)) {}

void LossReport::OnPair(const PairSeen& pair) {
    if (m_lines.size() >= kFlushAt) Flush();
    if (pair.lost) {
        ++m_lost;
        AppendPosition(m_lines, m_path, pair);
        m_lines += " -> filler\n";
        return;
    }
    if (m_direction != ToTraditional) return;
    const TraditionalCandidates* entry = FindTraditionalCandidates(pair.source);
    if (entry == nullptr) return;
    ++m_wordDependent;
    AppendPosition(m_lines, m_path, pair);
    m_lines += " -> ";
    AppendCode(m_lines, pair.written);
    m_lines += ", depends on the word:";
    for (const std::uint16_t candidate : entry->List()) {
        m_lines += ' ';
        AppendCode(m_lines, candidate);
    }
    m_lines += '\n';
}

void LossReport::Flush() {
    if (m_lines.empty()) return;
    m_emit(m_lines);
    m_lines.clear();
}

ByteString LossCounts(std::uint64_t lost, const std::uint64_t* wordDependent) {
    ByteString text =
        std::to_string(lost) + (lost == 1 ? " character" : " characters") + " lost to the filler";
    if (wordDependent != nullptr)
        text += ", " + std::to_string(*wordDependent) + " whose form depends on the word";
    return text;
}

}  // namespace ziqiao::cli
