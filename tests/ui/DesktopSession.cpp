/*
 * Gives a test a private X display by running a virtual server and a window manager as child
 * processes. The constructor takes fixed steps: StartServer settles m_display, the window manager
 * is spawned with an environment naming that display, and a short-lived X connection then waits
 * until the manager announces itself. A failed step leaves its reason in m_error, which Ready()
 * and Error() report; nothing is thrown. Children are started through SpawnWith and reaped through
 * WaitForExit, which the destructor also uses by way of Stop.
 */
#include "tests/ui/DesktopSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

extern char** environ;

namespace {

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Setting -1 after the close makes a second call, or the destructor after an early reset, do
    // nothing. Otherwise it could close an unrelated descriptor that had been given the same
    // number.
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// With kDisplaysTried below, the displays tried are :70 to :169.
constexpr int kFirstDisplay = 70;
constexpr int kDisplaysTried = 100;
constexpr std::chrono::seconds kStartTimeout{20};

// The result borrows the characters of `strings`, which must outlive it unchanged. The null at the
// end is the terminator posix_spawn needs for both argument and environment lists.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// `argv` must not be empty. A `passFd` of zero or more appears in the child as `asFd`; -1 passes
// nothing.
pid_t SpawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                bool quiet, int passFd, int asFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The copy dup2 makes has no close-on-exec flag, so it stays open in the new program while the
    // original, opened with O_CLOEXEC, closes there.
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, asFd);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// SIGTERM allows an orderly end; after five seconds WaitForExit resorts to SIGKILL. The check
// keeps 0 and -1 away from kill(), where they mean a whole group of processes, and the reset to -1
// makes a repeated call harmless.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (WaitForExit(pid, std::chrono::seconds(5)) == -1) ::waitpid(pid, nullptr, 0);
    pid = -1;
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 for only_if_exists creates the atom when no client has used the name yet, so it can be
// asked for before the window manager runs.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property that is not set comes back as a reply of type None, so the type alone answers and the
// value is not read.
bool HasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_ATOM_ANY, 0, 1),
                               nullptr),
        &std::free);
    return reply != nullptr && reply->type != XCB_ATOM_NONE;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            bool quiet) {
    return SpawnWith(argv, environment, quiet, -1, -1);
}

int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    // A descriptor for the child lets poll() wait for its end with a deadline.
    const Fd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (handle.get() >= 0) {
        pollfd fd{handle.get(), POLLIN, 0};
        int ready = 0;
        // A handled signal interrupts poll(); the wait then begins again with the full timeout.
        do {
            ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by SIGTERM (15) gives 143, as a shell would report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

DesktopSession::DesktopSession(const std::string& server, const std::string& windowManager) {
    if (!StartServer(server)) return;
    m_windowManager = Spawn({windowManager}, Environment(), true);
    if (m_windowManager < 0) {
        m_error = "cannot start " + windowManager;
        return;
    }
    // The result can be dropped: on failure m_error is set, and Ready() looks at that.
    WaitForWindowManager();
}

DesktopSession::~DesktopSession() {
    // The window manager is a client of the server, so it goes first.
    Stop(m_windowManager);
    Stop(m_server);
}

// Variables that could lead a child to another display or Qt platform are left out before the
// session's own are added, so neither name occurs twice. While StartServer runs, m_display is
// still empty.
std::vector<std::string> DesktopSession::Environment() const {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM")
            environment.push_back(variable);
    }
    environment.push_back("DISPLAY=" + m_display);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    return environment;
}

namespace {
// Built by appending: GCC 12 at -O3 warns wrongly of an overlap in ":" + string.
std::string DisplayName(int display) {
    std::string name = ":";
    name += std::to_string(display);
    return name;
}
}  // namespace

bool DesktopSession::StartServer(const std::string& server) {
    for (int display = kFirstDisplay; display < kFirstDisplay + kDisplaysTried; ++display) {
        // The server writes its display number to this pipe once it takes
        // connections; it closes it unread when the display is taken.
        int fds[2];
        // A failed pipe or spawn ends the search, while a server that gives no answer only moves
        // it to the next display.
        if (::pipe2(fds, O_CLOEXEC) != 0) break;
        const Fd readEnd(fds[0]);
        Fd writeEnd(fds[1]);
        const int asFd = writeEnd.get() == 3 ? 4 : 3;  // a dup2 onto itself would keep CLOEXEC
        const std::vector<std::string> argv = {server,        DisplayName(display),
                                               "-displayfd",  std::to_string(asFd),
                                               "-screen",     "0",
                                               "1024x768x24", "-nolisten",
                                               "tcp",         "-noreset"};
        const pid_t pid = SpawnWith(argv, Environment(), true, writeEnd.get(), asFd);
        // With the parent's copy closed, a server that exits brings end-of-file to the read below
        // instead of a wait for the whole timeout.
        writeEnd.reset();
        if (pid < 0) break;

        std::string answer;
        char buffer[16];
        pollfd fd{readEnd.get(), POLLIN, 0};
        // The number may arrive in pieces, so reading goes on to the newline. The timeout applies
        // to each wait, not to the sum of them.
        while (answer.find('\n') == std::string::npos &&
               ::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(kStartTimeout).count())) >
                   0) {
            const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        if (answer.find('\n') != std::string::npos) {
            m_server = pid;
            std::string name(1, ':');
            // The name comes from the server's answer: "70" and a newline become ":70".
            name.append(answer, 0, answer.find('\n'));
            m_display = std::move(name);
            return true;
        }
        ::kill(pid, SIGTERM);
        WaitForExit(pid, std::chrono::seconds(5));
    }
    m_error = "no display could be started with ";
    m_error += server;
    return false;
}

bool DesktopSession::WaitForWindowManager() {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
        xcb_connect(m_display.c_str(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()) != 0) {
        m_error = "cannot connect to " + m_display;
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the properties are first looked at, so that later changes to them are sent
    // to this connection.
    xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
    // A window manager that names itself here has taken over the screen.
    const xcb_atom_t check = Atom(c.get(), "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = Atom(c.get(), "_NET_SUPPORTED");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!(HasProperty(c.get(), root, check) && HasProperty(c.get(), root, supported))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{xcb_get_file_descriptor(c.get()), POLLIN, 0};
        // The test for time left comes first because a negative timeout would make poll() wait
        // without end.
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            m_error = "the window manager did not start on " + m_display;
            return false;
        }
        // What the events say does not matter. They are taken off the queue and freed, and the
        // outer condition asks for the properties again.
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(c.get()), &std::free}) {
        }
    }
    return true;
}
