#include "platform/ExecutablePath.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {

ByteString ExecutablePath(const char* argv0) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return argv0 != nullptr ? ByteString(argv0) : ByteString();
        // A full buffer may hold a cut name: try a larger one.
        if (n < path.size()) {
            path.resize(n);
            return Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace ziqiao
