#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "convert/sets/CharacterSet.h"
#include "platform/ByteString.h"

namespace ziqiao::cli {

// The sets a code can belong to; GB18030 shows any Unicode character.
enum class CodeSet { Big5, Gb2312, Gb18030 };

// Shows double-byte codes in the terminal's character set, for the report:
// "遊 0xB943" where the locale can write the character, "0xB943" where not.
// Converts for display only, into the character set of the locale in force
// when constructed (through iconv(3) on POSIX; on Windows into UTF-8, which
// the program sets its console to). Files converted at once share one
// display.
class CharacterDisplay {
public:
    CharacterDisplay();
    ~CharacterDisplay();
    CharacterDisplay(const CharacterDisplay&) = delete;
    CharacterDisplay& operator=(const CharacterDisplay&) = delete;

    // "遊 0xB943" or "0xB943".
    void Append(ByteString& out, unsigned code, CodeSet set);
    // "遊" or "0xB943".
    void AppendShort(ByteString& out, unsigned code, CodeSet set);
    // "遊 U+904A" or "U+904A".
    void AppendValue(ByteString& out, char32_t value);

private:
    // The system's converter from one set into the terminal's.
    struct Converter;

    const ByteString& Character(unsigned code, CodeSet set);
    // The code (two or four bytes) as one character of the terminal, or "".
    static ByteString Shown(Converter& converter, unsigned code);

    std::unique_ptr<Converter> m_converters[3];  // none where the system has no such conversion
    std::unordered_map<unsigned, ByteString> m_seen[3];  // by code: the character, or ""
    std::unique_ptr<Encoder> m_gb18030;                  // made in the constructor
    std::mutex m_lock;  // the converters' state and the map, between workers
};

}  // namespace ziqiao::cli
