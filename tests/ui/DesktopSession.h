#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A desktop of its own for the window's tests: a virtual X server on the
// first free display from :70, with a window manager on it, both ended with
// the session. Children are started without a shell.
class DesktopSession {
public:
    DesktopSession(const std::string& server, const std::string& windowManager);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool Ready() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    const std::string& Display() const { return m_display; }
    // This process's environment, pointed at the session's display and at
    // Qt's X11 platform.
    std::vector<std::string> Environment() const;

private:
    bool StartServer(const std::string& server);
    bool WaitForWindowManager();

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_error;
};

// Starts `argv` (argv[0] a full path) with `environment`; -1 if it could not.
// `quiet` sends its output to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            bool quiet = false);
// The exit status of `pid` (128 + the signal if one ended it), or -1 when it
// has not ended within `timeout`; then it is killed.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
