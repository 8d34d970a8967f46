#include "cli/CharacterDisplay.h"

#include <langinfo.h>

#include <cstdio>

namespace ziqiao::cli {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

void AppendCode(ByteString& out, unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code & 0xFFFFu);
    out += text;
}

}  // namespace

CharacterDisplay::CharacterDisplay() {
    const char* terminal = ::nl_langinfo(CODESET);
    m_converters[0] = ::iconv_open(terminal, "BIG5");
    m_converters[1] = ::iconv_open(terminal, "GB2312");
}

CharacterDisplay::~CharacterDisplay() {
    for (const iconv_t converter : m_converters)
        if (converter != kNone) ::iconv_close(converter);
}

const ByteString& CharacterDisplay::Character(unsigned code, CodeSet set) {
    const auto index = static_cast<std::size_t>(set);
    // A node of the map stays where it is, and its text is written once.
    const std::lock_guard lock(m_lock);
    auto [it, added] = m_seen[index].try_emplace(code);
    const iconv_t converter = m_converters[index];
    if (!added || converter == kNone) return it->second;

    char source[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char shown[16];
    char* in = source;
    char* out = shown;
    std::size_t inLeft = sizeof source, outLeft = sizeof shown;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // All of the pair as one character, or nothing.
    if (::iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 && ::iconv(converter, nullptr, nullptr, &out, &outLeft) == 0 && out != shown)
        it->second.assign(shown, static_cast<std::size_t>(out - shown));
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
