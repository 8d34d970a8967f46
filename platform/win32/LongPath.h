#pragma once

#include <string>
#include <string_view>

#include "platform/ByteString.h"

namespace ziqiao {

// The name a W file function is given for `path` (UTF-8): the path itself
// while it is short enough for any call, else its "\\?\" form ("\\?\UNC\"
// for "\\server\share"), the only form that Windows never cuts at
// MAX_PATH, whatever its setting.
std::wstring Win32Path(std::string_view path);

// The "\\?\" form of a full path ("C:\..." or "\\server\share\..."): '/'
// becomes '\', repeated separators one, "." and ".." are taken out, as the
// system does for a path it is given without the prefix and never does for
// one with it. Anything else (a relative path, one with the prefix already)
// comes back as it was.
std::wstring LongPathForm(std::wstring_view full);

}  // namespace ziqiao
