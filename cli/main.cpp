/*
 * Installs the interrupt cleanup before RunCli starts any work; an argc of 0 gives an empty
 * argument list.
 */
#include <unistd.h>

#include <vector>

#include "CliMain.h"
#include "InterruptCleanup.h"

int main(int argc, char** argv) {
    const std::vector<ByteString> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ziqiao::cli::InstallInterruptCleanup();
    ziqiao::cli::CliStreams streams;
    streams.errIsTerminal = ::isatty(streams.err) == 1;
    return ziqiao::cli::RunCli(args, streams);
}
