/*
 * Lists, one line each, the places where a conversion lost or refused a character, or wrote one
 * whose form depends on the word. LossReport serves source pairs, UnicodeLossReport decoded values
 * and codes that could not be read; both write plain text until a record name is set, then records
 * from PlaceRecord. Lines gather in m_lines and go to m_emit in large blocks, so the last ones
 * come out only when Flush is called at the end.
 */
#include "cli/LossReport.h"

#include <cstdio>

#include "cli/Messages.h"
#include "cli/Records.h"

namespace ziqiao::cli {
namespace {

// Tested before a line is added, not after, so a block can pass this size by one line but ends
// with a whole one.
constexpr std::size_t kFlushAt = 64 * 1024;
// By direction: the set its source is in.
constexpr CodeSet kSourceSet[] = {CodeSet::Gb2312, CodeSet::Big5};

}  // namespace

LossReport::LossReport(ByteString path, ConversionDirection direction, bool listWordDependent,
                       CharacterDisplay& display, Emit emit)
    : LossObserver(direction),
      m_path(std::move(path)),
      m_listWordDependent(listWordDependent),
      m_display(display),
      m_emit(std::move(emit)) {}

// Call this before any place is reported: Record dereferences both the name and the decoder, and
// lines already gathered stay plain text. The decoder is made once and serves every record.
void LossReport::AsRecords(ByteString name) {
    m_recordName = std::move(name);
    m_decoder = MakeDecoder(kSourceSet[Direction()] == CodeSet::Big5 ? SetId::Big5 : SetId::Gb2312);
}

// The source's character, decoded for the record: every code the run
// reports is one of its set.
void LossReport::Record(const PairSeen& pair, const char* kind) {
    if (m_lines.size() >= kFlushAt) Flush();
    const unsigned char bytes[2] = {static_cast<unsigned char>(pair.source >> 8),
                                    static_cast<unsigned char>(pair.source)};
    std::u32string values;
    std::vector<BadCode> bad;
    m_decoder->Decode(bytes, true, values, bad);
    std::optional<ByteString> character;
    // Left empty unless the pair decodes to exactly one value, so the record never shows half a
    // reading.
    if (values.size() == 1 && bad.empty()) AppendUtf8(character.emplace(), values[0]);
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", pair.source);
    m_lines += PlaceRecord(*m_recordName, pair.line, pair.column, code, character, kind);
}

// Starts a line that the caller finishes. Flushing before the prefix, and not between the parts,
// keeps the line in one block.
void LossReport::Position(const PairSeen& pair) {
    if (m_lines.size() >= kFlushAt) Flush();
    m_lines += m_path;
    m_lines += ':';
    m_lines += std::to_string(pair.line);
    m_lines += ':';
    m_lines += std::to_string(pair.column);
    m_lines += ": ";
    m_display.Append(m_lines, pair.source, kSourceSet[Direction()]);
}

void LossReport::OnLost(const PairSeen& pair) {
    if (m_recordName) return Record(pair, "lost");
    Position(pair);
    m_lines += " -> filler\n";
}

void LossReport::OnWordDependent(const PairSeen& pair, const TraditionalCandidates& forms) {
    if (!m_listWordDependent) return;
    if (m_recordName) return Record(pair, "depends-on-word");
    // The negation turns 0 into 1 and back: the output set is the source set of the opposite
    // direction, so a Big5 source (1) gives GB2312 (0).
    const CodeSet output = kSourceSet[!Direction()];
    Position(pair);
    m_lines += " -> ";
    m_display.Append(m_lines, pair.written, output);
    m_lines += ", depends on the word:";
    for (const std::uint16_t candidate : forms.List()) {
        m_lines += ' ';
        m_display.AppendShort(m_lines, candidate, output);
    }
    m_lines += '\n';
}

void LossReport::Flush() {
    if (m_lines.empty()) return;
    m_emit(m_lines);
    m_lines.clear();
}

UnicodeLossReport::UnicodeLossReport(ByteString path, ByteString sourceSet,
                                     CharacterDisplay& display, Emit emit)
    : m_path(std::move(path)),
      m_sourceSet(std::move(sourceSet)),
      m_display(display),
      m_emit(std::move(emit)) {}

void UnicodeLossReport::Position(SourcePlace place) {
    if (m_lines.size() >= kFlushAt) Flush();
    m_lines +=
        m_path + ':' + std::to_string(place.line) + ':' + std::to_string(place.column) + ": ";
}

void UnicodeLossReport::OnLost(SourcePlace place, char32_t value) {
    if (m_recordName) {
        if (m_lines.size() >= kFlushAt) Flush();
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
        ByteString character;
        AppendUtf8(character, value);
        m_lines += PlaceRecord(*m_recordName, place.line, place.column, code, character, "lost");
        return;
    }
    Position(place);
    m_display.AppendValue(m_lines, value);
    m_lines += " -> filler\n";
}

void UnicodeLossReport::OnBad(SourcePlace place, std::uint32_t code, unsigned length) {
    char shown[16];
    // Two digits for each byte, leading zeros kept: code 5 with length 1 prints as 0x05, with
    // length 2 as 0x0005.
    std::snprintf(shown, sizeof shown, "0x%0*X", 2 * static_cast<int>(length), code);
    if (m_recordName) {
        if (m_lines.size() >= kFlushAt) Flush();
        m_lines +=
            PlaceRecord(*m_recordName, place.line, place.column, shown, std::nullopt, "refused");
        return;
    }
    Position(place);
    m_lines += ByteString(shown) + " -> not " + m_sourceSet + "\n";
}

void UnicodeLossReport::Flush() {
    if (m_lines.empty()) return;
    m_emit(m_lines);
    m_lines.clear();
}

ByteString LossCounts(std::uint64_t lost, const std::uint64_t* wordDependent) {
    ByteString text =
        Format(_("%s character lost to the filler", "%s characters lost to the filler", lost),
               std::to_string(lost));
    // A null pointer drops the clause; a count of zero still prints it.
    if (wordDependent != nullptr)
        text += Format(_(", %s whose form depends on the word"), std::to_string(*wordDependent));
    return text;
}

}  // namespace ziqiao::cli
