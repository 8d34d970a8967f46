// Runs a program on a desktop of its own: a virtual X server with a window
// manager, both ended when the program ends.
//   ui_desktop_session SERVER WINDOW-MANAGER PROGRAM [ARGUMENTS...]
#include <signal.h>

#include <cstdio>

#include "tests/ui/DesktopSession.h"

namespace {

volatile sig_atomic_t g_child = 0;

// Stopped from outside (a test timeout): the program goes first, then the
// session's own processes as the stack unwinds.
void Forward(int signal) {
    if (g_child > 0) ::kill(static_cast<pid_t>(g_child), signal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SERVER WINDOW-MANAGER PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = Forward;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);

    const DesktopSession session(argv[1], argv[2]);
    if (!session.Ready()) {
        std::fprintf(stderr, "%s\n", session.Error().c_str());
        return 1;
    }
    const pid_t child =
        Spawn(std::vector<std::string>(argv + 3, argv + argc), session.Environment());
    if (child < 0) {
        std::perror(argv[3]);
        return 1;
    }
    g_child = child;
    const int status = WaitForExit(child, std::chrono::hours(1));
    g_child = 0;
    return status;
}
