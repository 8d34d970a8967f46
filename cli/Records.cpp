/*
 * Builds the lines of the JSON report by appending text. Each place or file record opens with its
 * "record" field, so that every later field can bring its own leading comma. File names and other
 * free text pass through JsonString, which keeps valid UTF-8 and escapes the rest, and a file name
 * that is not valid UTF-8 gets a second field in hexadecimal. The retry field of a file record
 * rests on WorthRetrying.
 */
#include "cli/Records.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/CliMain.h"
#include "convert/sets/Utf8Sequence.h"
#include "platform/FileReplacement.h"

namespace ziqiao::cli {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    // The call asks for this flag; its result is not used here.
    bool begun = false;
    return Utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + at,
                              text.size() - at, begun);
}

bool ValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t n = Utf8Length(text, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// `value` goes in as it is, so it must already be JSON: a number, true, null or a string from
// JsonString. `key` is not escaped either.
void Field(ByteString& record, const char* key, std::string_view value) {
    record += ",\"";
    record += key;
    record += "\":";
    record += value;
}

void Number(ByteString& record, const char* key, std::uint64_t value) {
    Field(record, key, std::to_string(value));
}

void FileField(ByteString& record, const ByteString& file) {
    Field(record, "file", JsonString(file));
    if (ValidUtf8(file)) return;
    ByteString hex;
    for (const char c : file) {
        char digits[3];
        // Without the cast, a byte such as 0xB9 in a signed char would print as ffffffb9, which
        // the buffer cuts to "ff".
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    Field(record, "file_bytes", "\"" + hex + "\"");
}

}  // namespace

// U+88CF takes the three-byte form: 0xE0 | 0x8, 0x80 | 0x23, 0x80 | 0x0F, which is E8 A3 8F. The
// value is not checked, so the caller must pass a real code point.
void AppendUtf8(ByteString& text, char32_t value) {
    if (value < 0x80) {
        text += static_cast<char>(value);
    } else if (value < 0x800) {
        text += static_cast<char>(0xC0 | (value >> 6));
        text += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        text += static_cast<char>(0xE0 | (value >> 12));
        text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (value >> 18));
        text += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (value & 0x3F));
    }
}

ByteString JsonString(std::string_view text) {
    ByteString out = "\"";
    char escaped[8];
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            if (const std::size_t n = Utf8Length(text, at); n > 0) {
                out.append(text.substr(at, n));
                at += n;
            } else {
                // Only one byte is passed over, so a valid sequence right after a bad byte is
                // still found.
                std::snprintf(escaped, sizeof escaped, "\\udc%02x", c);
                out += escaped;
                ++at;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    return out + "\"";
}

ByteString PlaceRecord(const ByteString& file, std::uint64_t line, std::uint64_t column,
                       std::string_view code, const std::optional<ByteString>& character,
                       const char* kind) {
    ByteString record = ByteString(1, kRecordMark) + "{\"record\":\"place\"";
    FileField(record, file);
    Number(record, "line", line);
    Number(record, "column", column);
    Field(record, "code", JsonString(code));
    // A missing character is the bare word null, which a reader can tell from an empty string.
    Field(record, "char", character ? JsonString(*character) : ByteString("null"));
    Field(record, "kind", JsonString(kind));
    return record + "}\n";
}

ByteString FileRecord(const ByteString& file, int status, const FileFacts& facts) {
    ByteString record = ByteString(1, kRecordMark) + "{\"record\":\"file\"";
    FileField(record, file);
    Number(record, "status", static_cast<std::uint64_t>(status));
    Number(record, "lost", facts.lost);
    Number(record, "refused", facts.refused);
    Number(record, "bytes_in", facts.bytesIn);
    Number(record, "bytes_out", facts.bytesOut);
    Field(record, "skipped", facts.skipped ? "true" : "false");
    Field(record, "error", status == kSuccess ? ByteString("null") : JsonString(facts.error));
    // Only a failed file can ask for a retry. An err of 0 means there is no system cause, and then
    // `transient` alone decides.
    const bool retry =
        status == kFileFailed && (facts.transient || (facts.err != 0 && WorthRetrying(facts.err)));
    Field(record, "retry", retry ? "true" : "false");
    return record + "}\n";
}

// Unlike the other two records, this one carries no kRecordMark.
ByteString MessageRecord(std::string_view text) {
    return "{\"record\":\"message\",\"text\":" + JsonString(text) + "}\n";
}

bool WorthRetrying(int err) {
    switch (err) {
        case EIO:
        case ENOSPC:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where both names have one value, as on Linux, a second case label would not compile.
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ENOMEM:
        case EBUSY:
        case ETIMEDOUT:
        case ENFILE:
        case EMFILE:
        case ENOBUFS:
        case ETXTBSY:
#ifdef EDQUOT
        case EDQUOT:
#endif
#ifdef ESTALE
        case ESTALE:
#endif
        // This is the program's own value among the errno values, and it must differ from them all
        // for the switch to compile.
        case kTargetChanged:
            return true;
        default:
            return false;
    }
}

}  // namespace ziqiao::cli
