#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ByteString.h"

namespace ziqiao::cli {

// The two sets a code can belong to.
enum class CodeSet { Big5, Gb2312 };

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

private:
    // The system's converter from one set into the terminal's.
    struct Converter;

    const ByteString& Character(unsigned code, CodeSet set);
    // The pair as one character of the terminal, or "".
    static ByteString Shown(Converter& converter, unsigned code);

    std::unique_ptr<Converter> m_converters[2];  // none where the system has no such conversion
    std::unordered_map<unsigned, ByteString> m_seen[2];  // by code: the character, or ""
    std::mutex m_lock;  // the converters' state and the map, between workers
};

}  // namespace ziqiao::cli
