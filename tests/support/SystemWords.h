#pragma once

#include <cstring>

#include "platform/ByteString.h"

#ifdef _WIN32
#include <windows.h>

#include <string_view>

#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Errors.h"
#endif

namespace ziqiao::testing {

#ifdef _WIN32
// FormatMessageW's words for `code` in `language` as a message ends in
// them: without the full stop and the line end.
inline ByteString FormattedMessage(DWORD code, LANGID language) {
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, language, text, 512, nullptr);
    ByteString words = Utf8(std::wstring_view(text, n));
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    for (const char* stop : {".", "\xE3\x80\x82"})  // the English and the Chinese full stop
        if (words.ends_with(stop)) words.resize(words.size() - std::strlen(stop));
    return words;
}
#endif

// The system's words for an errno value as the command line gives them in
// English: strerror's on Linux, the system's own message on Windows (the C
// runtime's where Windows has none).
inline ByteString SystemWords(int err) {
#ifdef _WIN32
    if (const DWORD code = Win32ErrorOfErrno(err); code != 0)
        return FormattedMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
#endif
    return std::strerror(err);
}

}  // namespace ziqiao::testing
