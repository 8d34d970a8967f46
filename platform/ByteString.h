#pragma once

#include <string>

// A growable 8-bit string with its length in bytes and a terminating zero
// byte after the last one (std::string guarantees both). Text is never
// decoded: a double-byte character is two consecutive bytes.
using ByteString = std::string;
