#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// The records of --report-format=json: one JSON object a line. Strings are
// UTF-8; a byte that is not part of valid UTF-8 (a file name may hold any)
// is written as the lone surrogate \udcXX, as Python's os.fsdecode reads
// it, so that the bytes can be had back; a "file" so written comes with
// "file_bytes", its bytes in hexadecimal, for readers without that form.

// A record waiting among the messages starts with this byte, which no
// message does (names are quoted, control characters and all).
inline constexpr char kRecordMark = '\x1e';

// `text` as a JSON string, quotes included.
ByteString JsonString(std::string_view text);

// One place of a file: "lost" (the filler written), "refused" (no code of
// the source set) or "depends-on-word"; `code` as the report shows it
// ("0xB943", or "U+88CF" for a character met through Unicode), `character`
// in UTF-8 where there is one. Marked, with its line end.
ByteString PlaceRecord(const ByteString& file, std::uint64_t line, std::uint64_t column,
                       std::string_view code, const std::optional<ByteString>& character,
                       const char* kind);

// What became of one input, at its end.
struct FileFacts {
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t lost = 0;
    std::uint64_t refused = 0;  // places that are no code of the source set
    int err = 0;                // the system's cause of a failure, if any
    bool transient = false;     // a failure a rerun may cure that has no errno
    bool skipped = false;       // left as it was by --update
    ByteString error;           // the message that said why, if it failed
};
ByteString FileRecord(const ByteString& file, int status, const FileFacts& facts);

// A line of words, as a record, for where records and words share a stream.
ByteString MessageRecord(std::string_view text);

// Whether a failure with this cause may pass when the run is made again:
// a full disk, a busy file, a lack of memory, a device's error.
bool WorthRetrying(int err);

// `text` in UTF-8 for the code point `value`.
void AppendUtf8(ByteString& text, char32_t value);

}  // namespace ziqiao::cli
