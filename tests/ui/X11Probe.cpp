/*
 * Talks to an X server over its own XCB connection, reading window properties, geometry and
 * pixels, and injecting keys and clicks through XTEST. A query sends its request and blocks for
 * the reply in one expression, and a missing reply becomes an empty, zero or false result. The
 * client list, active window, transient owner and frame extents are built on the one reader of
 * 32-bit properties. The waiting methods retest a condition after sleeping on the connection's
 * socket and use events only to wake up. Input and close requests are flushed but not confirmed,
 * so a caller has to wait for their effect.
 */
#include "tests/ui/X11Probe.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they are released with free,
// not delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> Own(T* reply) {
    // A failed request gives a null reply; unique_ptr then skips the deleter, and callers test for
    // null.
    return Reply<T>(reply, &std::free);
}

}  // namespace

X11Probe::X11Probe(const std::string& display)
    : m_c(xcb_connect(display.c_str(), nullptr), &xcb_disconnect) {
    // xcb_connect returns an object even when it fails, so m_c still needs its disconnect, but
    // such a connection has no setup to read the root from.
    if (!Connected()) return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data->root;
    // Clients come and go, and the active window changes, on the root.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Several clients may select these two masks at once, so this does not compete with the window
    // manager.
    xcb_change_window_attributes(m_c.get(), m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_c.get());
}

X11Probe::~X11Probe() = default;

bool X11Probe::Connected() const { return xcb_connection_has_error(m_c.get()) == 0; }

X11Probe::Rect X11Probe::Screen() const {
    // The size comes from the setup data received on connecting, so it needs a live connection and
    // does not follow a later change of resolution.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data;
    return {0, 0, screen->width_in_pixels, screen->height_in_pixels};
}

std::uint32_t X11Probe::Atom(const char* name) {
    // The 0 for only_if_exists makes the server create an unknown name, so a result of 0 means
    // that the request failed, not that the atom is new.
    const auto reply = Own(xcb_intern_atom_reply(
        m_c.get(),
        xcb_intern_atom(m_c.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply != nullptr ? reply->atom : 0;
}

std::string X11Probe::AtomName(std::uint32_t atom) {
    const auto reply =
        Own(xcb_get_atom_name_reply(m_c.get(), xcb_get_atom_name(m_c.get(), atom), nullptr));
    if (reply == nullptr) return {};
    // The name in the reply has no terminating zero, so its length must be passed along.
    return {xcb_get_atom_name_name(reply.get()),
            static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

std::vector<std::uint32_t> X11Probe::Values(Window window, const char* name) {
    const auto reply = Own(xcb_get_property_reply(
        m_c.get(), xcb_get_property(m_c.get(), 0, window, Atom(name), XCB_ATOM_ANY, 0, 4096),
        nullptr));
    // A property that is not set comes back with format 0 and so gives an empty list, as does one
    // of 8-bit or 16-bit items.
    if (reply == nullptr || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 values. The request above caps the list at 4096
    // values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<std::string> X11Probe::AtomNames(Window window, const char* name) {
    std::vector<std::string> names;
    for (const std::uint32_t atom : Values(window, name)) names.push_back(AtomName(atom));
    return names;
}

std::vector<X11Probe::Window> X11Probe::Clients() { return Values(m_root, "_NET_CLIENT_LIST"); }

std::string X11Probe::Title(Window window) {
    // The type is demanded, so a title stored under another type comes back without data and reads
    // as empty. The limit of 1024 counts 32-bit units, that is 4096 bytes.
    const auto reply = Own(xcb_get_property_reply(
        m_c.get(),
        xcb_get_property(m_c.get(), 0, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 1024),
        nullptr));
    if (reply == nullptr || reply->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

std::string X11Probe::Class(Window window) {
    const auto reply = Own(xcb_get_property_reply(
        m_c.get(),
        xcb_get_property(m_c.get(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (reply == nullptr || reply->format != 8) return {};
    // Two strings, each ending in a zero: the instance, then the class.
    const std::string both(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // For "app\0App\0" the first zero is at 3, so the text from 4 on, "App", is returned up to its
    // own zero.
    const std::size_t end = both.find('\0');
    if (end == std::string::npos) return {};
    return std::string(both.c_str() + end + 1);
}

X11Probe::Window X11Probe::TransientFor(Window window) {
    const std::vector<std::uint32_t> values = Values(window, "WM_TRANSIENT_FOR");
    return values.empty() ? 0 : values[0];
}

X11Probe::Window X11Probe::ActiveWindow() {
    const std::vector<std::uint32_t> values = Values(m_root, "_NET_ACTIVE_WINDOW");
    return values.empty() ? 0 : values[0];
}

bool X11Probe::PopupShown() {
    const auto tree =
        Own(xcb_query_tree_reply(m_c.get(), xcb_query_tree(m_c.get(), m_root), nullptr));
    if (tree == nullptr) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = Own(xcb_get_window_attributes_reply(
            m_c.get(), xcb_get_window_attributes(m_c.get(), children[i]), nullptr));
        // A window may vanish between the tree query and this one, which leaves no attributes; it
        // is skipped like a managed or unmapped window.
        if (attributes == nullptr || attributes->override_redirect == 0 ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Window managers keep such windows of their own out of sight.
        const Rect r = Geometry(children[i]);
        const Rect screen = Screen();
        // True when at least one pixel overlaps the screen: x = -100 with width 50 ends at -50 and
        // does not count. The all-zero rectangle of a window that has just vanished fails too.
        if (r.x + r.width > 0 && r.y + r.height > 0 && r.x < screen.width && r.y < screen.height)
            return true;
    }
    return false;
}

X11Probe::Rect X11Probe::Geometry(Window window) {
    const auto geometry =
        Own(xcb_get_geometry_reply(m_c.get(), xcb_get_geometry(m_c.get(), window), nullptr));
    // The geometry's own x and y are relative to the parent, which is often the window manager's
    // frame, so the window's origin is translated to the root instead.
    const auto origin = Own(xcb_translate_coordinates_reply(
        m_c.get(), xcb_translate_coordinates(m_c.get(), window, m_root, 0, 0), nullptr));
    if (geometry == nullptr || origin == nullptr) return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

X11Probe::Rect X11Probe::Frame(Window window) {
    const Rect client = Geometry(window);
    // The four values come in the order left, right, top, bottom. With 4, 4, 24, 4 a client at
    // (100, 100) of 800x600 has a frame at (96, 76) of 808x628. Without the property the client
    // area itself is returned.
    const std::vector<std::uint32_t> e = Values(window, "_NET_FRAME_EXTENTS");
    if (e.size() != 4) return client;
    const int left = static_cast<int>(e[0]), right = static_cast<int>(e[1]);
    const int top = static_cast<int>(e[2]), bottom = static_cast<int>(e[3]);
    return {client.x - left, client.y - top, client.width + left + right,
            client.height + top + bottom};
}

bool X11Probe::Viewable(Window window) {
    const auto attributes = Own(xcb_get_window_attributes_reply(
        m_c.get(), xcb_get_window_attributes(m_c.get(), window), nullptr));
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<std::uint32_t> X11Probe::Pixels(const Rect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return {};
    // Read from the root, the image holds whatever windows show there. The rectangle must lie
    // wholly on the screen, or the server refuses the request and the result is empty.
    const auto image = Own(xcb_get_image_reply(
        m_c.get(),
        xcb_get_image(m_c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                      static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
                      static_cast<std::uint16_t>(rect.width),
                      static_cast<std::uint16_t>(rect.height), ~0u),
        nullptr));
    if (image == nullptr) return {};
    const std::size_t count =
        static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    // A screen of depth 24 holds a pixel in 32 bits.
    if (static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) return {};
    std::vector<std::uint32_t> pixels(count);
    std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
    // The top byte carries no colour at depth 24; clearing it lets pixels be compared as plain
    // 0xRRGGBB numbers.
    for (std::uint32_t& p : pixels) p &= 0xFFFFFFu;
    return pixels;
}

bool X11Probe::WaitUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a zero timeout,
    // and once more after the last sleep. A change that causes no event on this connection may go
    // unnoticed until then.
    while (!condition()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Connected()) return false;
        pollfd fd{xcb_get_file_descriptor(m_c.get()), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
        // Events are taken off and freed unread; left on the socket, they would make the next poll
        // return at once and the loop spin.
        while (const auto event = Own(xcb_poll_for_event(m_c.get()))) {
        }
    }
    return true;
}

X11Probe::Window X11Probe::WaitForClient(const std::function<bool(Window)>& match,
                                         std::chrono::milliseconds timeout) {
    Window found = 0;
    WaitUntil(
        [&] {
            const std::vector<Window> clients = Clients();
            const auto it = std::find_if(clients.begin(), clients.end(), match);
            // Set anew on each pass, so after a timeout it is 0 and the result of WaitUntil need
            // not be looked at. The match runs again for the same windows on every pass.
            found = it != clients.end() ? *it : 0;
            return found != 0;
        },
        timeout);
    return found;
}

std::uint8_t X11Probe::Keycode(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_c.get());
    const std::uint8_t first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    const auto map = Own(xcb_get_keyboard_mapping_reply(
        m_c.get(), xcb_get_keyboard_mapping(m_c.get(), first, count), nullptr));
    if (map == nullptr) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
    for (int i = 0; i < length; ++i) {
        if (syms[i] == keysym)
            return static_cast<std::uint8_t>(first + i / map->keysyms_per_keycode);
    }
    return 0;
}

void X11Probe::PressKey(std::uint32_t keysym) {
    const std::uint8_t code = Keycode(keysym);
    // The server handles this like a real key, so it goes wherever the keyboard focus is; the
    // wanted window must have the focus first.
    xcb_test_fake_input(m_c.get(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c.get(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c.get());
}

void X11Probe::Click(int x, int y, int button) {
    // The pointer moves first because the button events carry no position and act where it stands.
    // Detail 0 makes the coordinates absolute on the root.
    xcb_test_fake_input(m_c.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(m_c.get(), XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c.get(), XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c.get());
}

void X11Probe::Close(Window window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("_NET_CLOSE_WINDOW");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2;  // from a pager or a tool: the user's own request
    // The message names the window but is sent to the root, with the masks under which a window
    // manager listens there. The client may still ask or refuse, so the window can outlive this
    // call.
    xcb_send_event(m_c.get(), 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_c.get());
}
