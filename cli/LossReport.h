#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/CharacterDisplay.h"
#include "convert/sets/CharacterSet.h"
#include "convert/sets/Pivot.h"
#include "platform/ByteString.h"
#include "text/LossObserver.h"
#include "text/TextTypes.h"

namespace ziqiao::cli {

// The --report of one input: a line for every character that had no
// counterpart and became the filler, and, to traditional with --report=all,
// for every one whose form depends on the word (counted either way). Each
// character is shown beside its code where the locale can write it:
//   PATH:LINE:COLUMN: 遊 0xB943 -> filler
//   PATH:LINE:COLUMN: 发 0xB7A2 -> 發 0xB56F, depends on the word: 發 髮
//
// Lines are gathered and handed to `emit` a few kilobytes at a time, so that
// a source that loses every character needs no more memory than another.
class LossReport final : public LossObserver {
public:
    using Emit = std::function<void(std::string_view lines)>;

    LossReport(ByteString path, ConversionDirection direction, bool listWordDependent,
               CharacterDisplay& display, Emit emit);
    // Records (cli/Records.h) for the file named `name` rather than lines.
    void AsRecords(ByteString name);

    // Hands over the lines gathered so far.
    void Flush();

private:
    void OnLost(const PairSeen& pair) override;
    void OnWordDependent(const PairSeen& pair, const TraditionalCandidates& forms) override;
    void Position(const PairSeen& pair);
    void Record(const PairSeen& pair, const char* kind);

    ByteString m_path;
    std::optional<ByteString> m_recordName;
    std::unique_ptr<Decoder> m_decoder;  // the source set's, for the records' characters
    bool m_listWordDependent;
    CharacterDisplay& m_display;
    Emit m_emit;
    ByteString m_lines;
};

// The --report of an input converted through Unicode: a line for every
// character the output set could not write, and every code that was no
// code of the source set:
//   PATH:LINE:COLUMN: 裏 U+88CF -> filler
//   PATH:LINE:COLUMN: 0x8140 -> not big5
class UnicodeLossReport final : public PivotObserver {
public:
    using Emit = std::function<void(std::string_view lines)>;

    UnicodeLossReport(ByteString path, ByteString sourceSet, CharacterDisplay& display, Emit emit);
    // Records (cli/Records.h) for the file named `name` rather than lines.
    void AsRecords(ByteString name) { m_recordName = std::move(name); }
    void Flush();

private:
    void OnLost(SourcePlace place, char32_t value) override;
    void OnBad(SourcePlace place, std::uint32_t code, unsigned length) override;
    void Position(SourcePlace place);

    ByteString m_path;
    std::optional<ByteString> m_recordName;
    ByteString m_sourceSet;
    CharacterDisplay& m_display;
    Emit m_emit;
    ByteString m_lines;
};

// "3 characters lost to the filler", and to traditional with --report
// ", 5 whose form depends on the word".
ByteString LossCounts(std::uint64_t lost, const std::uint64_t* wordDependent);

}  // namespace ziqiao::cli
