#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <vector>

#include "cli/CliMain.h"
#include "cli/InterruptCleanup.h"
#include "cli/Messages.h"
#include "platform/ExecutablePath.h"
#include "platform/UniqueFd.h"

namespace {
// A stream the caller closed: its number is taken by /dev/null, so that no
// file opened later becomes "standard error" and takes in its messages.
// The stream itself stays closed (-1) for the program.
int Guard(int fd, int flags) {
    if (::fcntl(fd, F_GETFD) != -1) return fd;
    ziqiao::UniqueFd null(::open("/dev/null", flags));
    // Kept open for the program's life where it took fd's number.
    if (null.get() == fd) null.release();
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<ByteString> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The character set of the terminal: which bytes of a file name it can
    // show, and how the report writes characters.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    ziqiao::cli::BindMessageCatalogue(ziqiao::ExecutablePath(argc > 0 ? argv[0] : nullptr));
    ziqiao::cli::InstallInterruptCleanup();
    ziqiao::cli::CliStreams streams;
    streams.in = Guard(0, O_RDONLY);
    streams.out = Guard(1, O_WRONLY);
    streams.err = Guard(2, O_WRONLY);
    streams.errIsTerminal = streams.err >= 0 && ::isatty(streams.err) == 1;
    return ziqiao::cli::RunCli(args, streams);
}
