#include <fcntl.h>
#include <io.h>

#include <vector>

#include "cli/CliMain.h"
#include "cli/InterruptCleanup.h"
#include "cli/Messages.h"
#include "platform/ExecutablePath.h"
#include "platform/win32/Utf16.h"

namespace {

// The arguments as the system keeps them, in UTF-16, made UTF-8: the C
// runtime's argv would have them in the ANSI code page, losing what it
// cannot hold.
std::vector<ByteString> Arguments() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<ByteString> args;
    if (argv == nullptr) return args;
    for (int i = 1; i < argc; ++i) args.push_back(ziqiao::Utf8(argv[i]));
    LocalFree(argv);
    return args;
}

// A stream the caller closed: its number is taken by NUL, so that no file
// opened later becomes "standard error". The stream itself stays closed
// (-1) for the program. An open one is made binary: the C runtime's text
// mode would write LF as CR LF.
int Guard(int fd, int flags) {
    if (::_get_osfhandle(fd) >= 0) {
        ::_setmode(fd, _O_BINARY);
        return fd;
    }
    const int null = ::_open("NUL", flags | _O_BINARY);
    // Kept open for the program's life where it took fd's number.
    if (null >= 0 && null != fd) ::_close(null);
    return -1;
}

// The console shows what the program writes, UTF-8, and draws the progress
// line's escapes; as it was again once the program ends.
class ConsoleForOutput {
public:
    explicit ConsoleForOutput(int fd) {
        if (fd < 0) return;
        m_handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
        if (!GetConsoleMode(m_handle, &m_mode)) {
            m_handle = nullptr;
            return;
        }
        m_codePage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        SetConsoleMode(m_handle, m_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    ~ConsoleForOutput() {
        if (m_handle == nullptr) return;
        SetConsoleOutputCP(m_codePage);
        SetConsoleMode(m_handle, m_mode);
    }
    ConsoleForOutput(const ConsoleForOutput&) = delete;
    ConsoleForOutput& operator=(const ConsoleForOutput&) = delete;

    bool IsConsole() const { return m_handle != nullptr; }

private:
    HANDLE m_handle = nullptr;
    DWORD m_mode = 0;
    UINT m_codePage = 0;
};

}  // namespace

int main() {
    const std::vector<ByteString> args = Arguments();
    ziqiao::cli::BindMessageCatalogue(ziqiao::ExecutablePath(nullptr));
    ziqiao::cli::InstallInterruptCleanup();
    ziqiao::cli::CliStreams streams;
    streams.in = Guard(0, _O_RDONLY);
    streams.out = Guard(1, _O_WRONLY);
    streams.err = Guard(2, _O_WRONLY);
    const ConsoleForOutput console(streams.err);
    streams.errIsTerminal = console.IsConsole();
    return ziqiao::cli::RunCli(args, streams);
}
