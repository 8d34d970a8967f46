/*
 * Opens an existing file with the caller's access and share mode and keeps it open until the scope
 * ends.
 */
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/ByteString.h"
#include "platform/win32/Utf16.h"

namespace ziqiao::testing {

// Another handle on a file, as another program would hold it.
class Holder {
public:
    Holder(const ByteString& path, DWORD access, DWORD share)
        : m_handle(CreateFileW(Utf16(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {
        // A throw here skips the destructor, so CloseHandle never gets the invalid handle.
        if (m_handle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("holding failed: error " + std::to_string(GetLastError()));
    }
    ~Holder() { CloseHandle(m_handle); }
    // A copy would close the same handle twice.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    HANDLE m_handle;
};

}  // namespace ziqiao::testing
