#pragma once

#include <cstddef>
#include <span>

#include "ByteString.h"
#include "TextTypes.h"

namespace ziqiao::cli {

// Why an input would come out as garbage.
enum class Suspicion {
    None,
    Utf8ByteOrderMark,
    Utf16ByteOrderMark,
    Utf8,           // valid multi-byte UTF-8, and not text of the source set
    AlreadyGb2312,  // converting to simplified, but it is GB2312 text
    AlreadyBig5,    // converting to traditional, but it is BIG5 text
};

// How much of an input the check looks at.
inline constexpr std::size_t kCheckedPrefix = 1024 * 1024;

// Looks at the start of an input. `whole` says the sample is all of it; if
// not, a sequence cut at its end counts as complete. Real text of the
// source set raises no alarm: UTF-8 counts only where the sample breaks the
// byte structure of the source set, and the other set only where the sample
// is well-formed in it, holds enough pairs to tell, and (for BIG5 given as
// GB2312) shows pairs that GB2312 text never holds.
Suspicion CheckInput(std::span<const unsigned char> sample, bool whole,
                     ConversionDirection direction);

// What to tell the user, e.g. "looks like UTF-8, not BIG5".
ByteString SuspicionText(Suspicion suspicion, ConversionDirection direction);

}  // namespace ziqiao::cli
