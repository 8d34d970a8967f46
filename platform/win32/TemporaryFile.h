#pragma once

#include <windows.h>

#include "platform/ByteString.h"

namespace ziqiao {

// A new file ".ziqiao-XXXXXX" of a name not yet taken in `folder`, opened
// with `access` and `share` and given `attributes`; its name in `name`. Or
// INVALID_HANDLE_VALUE with the last error set.
HANDLE CreateTemporaryFile(const ByteString& folder, DWORD access, DWORD share, DWORD attributes,
                           ByteString& name);

// What a replacing file takes over from its target.
inline constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                            FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace ziqiao
