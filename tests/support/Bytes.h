#pragma once

#include <initializer_list>

#include "platform/ByteString.h"

// A byte string from byte values, for text that is not valid UTF-8 and for
// bytes that a string literal would run into the next character.
inline ByteString Bytes(std::initializer_list<unsigned> values) {
    ByteString bytes;
    for (const unsigned v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}
