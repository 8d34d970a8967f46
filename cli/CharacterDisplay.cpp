/*
 * Turns double-byte codes into report text: the character, its hex code, or both. Both append
 * methods ask Character, which converts a code on its first request and later answers from a map
 * for its code set.
 */
#include "cli/CharacterDisplay.h"

#include <cstdio>

namespace ziqiao::cli {
namespace {

void AppendCode(ByteString& out, unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code & 0xFFFFu);
    out += text;
}

}  // namespace

const ByteString& CharacterDisplay::Character(unsigned code, CodeSet set) {
    const auto index = static_cast<std::size_t>(set);
    // A node of the map stays where it is, and its text is written once.
    const std::lock_guard lock(m_lock);
    // An empty text is kept too, so a code that cannot be shown is not converted again.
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
