/*
 * Turns codes into text for messages: a character with its number, or the number alone where the
 * character cannot be shown. The lookups go through Character, which converts a code once and
 * keeps the answer, even an empty one. One lock guards that map, the converters and the GB18030
 * encoder.
 */
#include "cli/CharacterDisplay.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ziqiao::cli {
namespace {

void AppendCode(ByteString& out, unsigned code) {
    char text[8];
    // The mask holds the number to four digits, so six characters and the null fit.
    std::snprintf(text, sizeof text, "0x%04X", code & 0xFFFFu);
    out += text;
}

}  // namespace

void CharacterDisplay::AppendValue(ByteString& out, char32_t value) {
    // Through GB18030, which holds every character, as a number.
    std::string bytes;
    std::vector<std::uint32_t> lost;
    {
        // Released before Character is called, which takes the same non-recursive lock.
        const std::lock_guard lock(m_lock);
        m_gb18030->Encode(std::u32string_view(&value, 1), true, bytes, lost);
    }
    unsigned code = 0;
    // First byte highest: B9 43 becomes 0xB943.
    for (char c : bytes) code = code << 8 | static_cast<unsigned char>(c);
    // A one-byte result, such as that of U+0041, is shown by number only.
    if (lost.empty() && bytes.size() >= 2) {
        const ByteString& character = Character(code, CodeSet::Gb18030);
        if (!character.empty()) {
            out += character;
            out += ' ';
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(value));
    out += text;
}

const ByteString& CharacterDisplay::Character(unsigned code, CodeSet set) {
    const auto index = static_cast<std::size_t>(set);
    // A node of the map stays where it is, and its text is written once.
    const std::lock_guard lock(m_lock);
    auto [it, added] = m_seen[index].try_emplace(code);
    if (added && m_converters[index] != nullptr) it->second = Shown(*m_converters[index], code);
    return it->second;
}

void CharacterDisplay::Append(ByteString& out, unsigned code, CodeSet set) {
    const ByteString& character = Character(code, set);
    if (!character.empty()) {
        out += character;
        out += ' ';
    }
    AppendCode(out, code);
}

void CharacterDisplay::AppendShort(ByteString& out, unsigned code, CodeSet set) {
    const ByteString& character = Character(code, set);
    if (character.empty())
        AppendCode(out, code);
    else
        out += character;
}

}  // namespace ziqiao::cli
