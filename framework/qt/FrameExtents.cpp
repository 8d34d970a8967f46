#include "framework/qt/FrameExtents.h"

#include <QtGui/qtguiglobal.h>
#include <QWindow>

#if defined(ZIQIAO_HAVE_XCB) && QT_CONFIG(xcb)
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <QGuiApplication>
#endif

namespace ziqiao {

#if defined(ZIQIAO_HAVE_XCB) && QT_CONFIG(xcb)
namespace {

// Long enough for a window manager on a loaded machine (half a second was
// missed at a load of 60 on 15 processors, and the window sat 9 px low),
// short enough to bear when one claims the request and never answers it.
constexpr std::chrono::milliseconds kAnswerTimeout{2000};

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                     xcb_atom_t type) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr),
        &std::free);
    if (reply == nullptr || reply->type != type || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Waits on our own connection for `name` to change on `window`.
bool WaitForProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(c), &std::free}) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == window && notify->atom == name) return true;
        }
        if (xcb_connection_has_error(c) != 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    }
}

QMargins AskWindowManager(xcb_window_t window) {
    // A connection of our own: Qt's reader thread takes every event on its
    // one, and the answer must be awaited before the window is shown.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()) != 0) return {};
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr), &std::free);
    if (geometry == nullptr) return {};  // another display than Qt's
    const xcb_window_t root = geometry->root;

    const xcb_atom_t request = Atom(c.get(), "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(c.get(), "_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported =
        Cardinals(c.get(), root, Atom(c.get(), "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (request == XCB_ATOM_NONE ||
        std::find(supported.begin(), supported.end(), request) == supported.end())
        return {};

    std::vector<std::uint32_t> values = Cardinals(c.get(), window, extents, XCB_ATOM_CARDINAL);
    if (values.size() != 4) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c.get(), window, XCB_CW_EVENT_MASK, &mask);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = request;
        xcb_send_event(c.get(), 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c.get());
        if (WaitForProperty(c.get(), window, extents))
            values = Cardinals(c.get(), window, extents, XCB_ATOM_CARDINAL);
    }
    if (values.size() != 4) return {};
    // left, right, top, bottom
    return {static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
            static_cast<int>(values[3])};
}

}  // namespace

QMargins RequestFrameExtents(QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return {};
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_flush(x11->connection());  // the window and its hints, seen by the other connection
    return AskWindowManager(id);
}
#else
QMargins RequestFrameExtents(QWindow& /*window*/) { return {}; }
#endif

}  // namespace ziqiao
