/*
 * Creates a uniquely named file by trying random names until the system accepts one. The creating
 * call itself tests whether a name is free, so no other process can take it between a check and
 * the open.
 */
#include "platform/win32/TemporaryFile.h"

#include <cstdint>
#include <utility>

#include "platform/win32/LongPath.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {

// A name guessed from the clock, the process and the thread; a name taken
// meanwhile is only another try.
HANDLE CreateTemporaryFile(const ByteString& folder, DWORD access, DWORD share, DWORD attributes,
                           ByteString& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::uint64_t seed =
        static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32) ^
        (std::uint64_t{GetCurrentThreadId()} << 16) ^ reinterpret_cast<std::uintptr_t>(&name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        ByteString candidate = folder + "/.ziqiao-";
        for (int i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            // The low bits of such a generator repeat soon, so higher ones choose the letter; the
            // minus one leaves out the closing NUL, for 62 letters.
            candidate += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
        }
        const HANDLE h = CreateFileW(Win32Path(candidate).c_str(), access, share, nullptr,
                                     CREATE_NEW, attributes | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            name = std::move(candidate);
            return h;
        }
        // Any other error would meet every name alike, so it goes back at once, with the last
        // error intact for FileReplacement::Start to judge.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace ziqiao
