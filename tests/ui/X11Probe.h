#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

// What a window manager and its clients publish on an X display, read as a
// pager or a test tool would, and input as a user gives it (XTEST).
class X11Probe {
public:
    using Window = std::uint32_t;
    struct Rect {
        int x, y, width, height;
    };

    explicit X11Probe(const std::string& display);
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool Connected() const;
    Window Root() const { return m_root; }
    Rect Screen() const;

    // The windows that the window manager manages (_NET_CLIENT_LIST).
    std::vector<Window> Clients();
    std::string Title(Window window);  // _NET_WM_NAME
    std::string Class(Window window);  // the class half of WM_CLASS
    Window TransientFor(Window window);
    Window ActiveWindow();
    // A property of 32-bit values, or of atoms given by their names.
    std::vector<std::uint32_t> Values(Window window, const char* name);
    std::vector<std::string> AtomNames(Window window, const char* name);
    // Whether a menu or another window that bypasses the window manager is
    // on the screen.
    bool PopupShown();
    // The client area in root coordinates, and the frame around it.
    Rect Geometry(Window window);
    Rect Frame(Window window);
    // Whether `window` is mapped and all its ancestors too.
    bool Viewable(Window window);
    // What the screen shows in `rect`, a pixel each, row by row (0xRRGGBB).
    std::vector<std::uint32_t> Pixels(const Rect& rect);

    // Waits, woken by the display's events, until `condition` holds; false
    // when `timeout` passed first.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    // The first client for which `match` holds, waited for; 0 if none came.
    Window WaitForClient(const std::function<bool(Window)>& match,
                         std::chrono::milliseconds timeout);

    void PressKey(std::uint32_t keysym);
    void Click(int x, int y, int button = 1);
    // Asks the window manager to close `window`, as its close button does.
    void Close(Window window);

private:
    std::uint32_t Atom(const char* name);
    std::string AtomName(std::uint32_t atom);
    std::uint8_t Keycode(std::uint32_t keysym);

    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> m_c;
    Window m_root = 0;
};
