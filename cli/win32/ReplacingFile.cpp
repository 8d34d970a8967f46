#include "cli/ReplacingFile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

namespace ziqiao::cli {

// Shares nothing, so that no one else has the file while it is replaced;
// writing is shared only with the write into it.
int ReplacingFile::Hold(const ByteString& target, int /*noFollow*/, bool writeInto) {
    const HANDLE h =
        CreateFileW(Win32Path(target).c_str(), GENERIC_READ, writeInto ? FILE_SHARE_WRITE : 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? EWOULDBLOCK : 0;
    m_targetLock.reset(::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_BINARY));
    if (!m_targetLock) CloseHandle(h);
    return 0;
}

}  // namespace ziqiao::cli
