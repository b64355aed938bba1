#include "WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef TNX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#endif

namespace {

#ifdef TNX_HAVE_XCB

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The time of the user's action that a startup id carries ("..._TIME<decimal>"), 0 without.
uint32_t StartupTime(const std::string& id)
{
    const size_t at = id.rfind("_TIME");
    if (at == std::string::npos)
        return 0;
    uint64_t time = 0;
    size_t i = at + 5;
    for (; i < id.size() && id[i] >= '0' && id[i] <= '9' && time <= UINT32_MAX; ++i)
        time = time * 10 + static_cast<uint64_t>(id[i] - '0');
    return i == at + 5 || time > UINT32_MAX ? 0 : static_cast<uint32_t>(time);
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return nullptr;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root)
            return it.data;
    return nullptr;
}

// Ends the launch feedback (the busy pointer of the program that launched) as the
// startup-notification protocol asks of the program that completes a launch: the message
// "remove: ID=..." in pieces of 20 bytes, the first typed _NET_STARTUP_INFO_BEGIN.
void EndLaunchFeedback(xcb_connection_t* connection, xcb_window_t root, xcb_window_t sender, const std::string& id)
{
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    const std::string message = "remove: ID=" + id; // the id holds no quote, backslash or space
    // The terminating zero travels too.
    for (size_t offset = 0; offset <= message.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        const size_t piece = std::min<size_t>(20, message.size() + 1 - offset);
        std::memcpy(event.data.data8, message.c_str() + offset, piece);
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// Asks the window manager to activate window on the user's behalf at time, as a launch
// would: the id is set on the window, and the request carries the time of the user's action.
bool ActivateOnX11(QWindow& window, const std::string& id)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const auto target = static_cast<xcb_window_t>(window.winId());
    xcb_screen_t* screen = ScreenOf(connection, target);
    if (!screen)
        return false;
    EndLaunchFeedback(connection, screen->root, target, id);
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, Atom(connection, "_NET_STARTUP_ID"), utf8, 8,
                        static_cast<uint32_t>(id.size()), id.data());
    const uint32_t time = StartupTime(id);
    if (time != 0) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, Atom(connection, "_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL, 32, 1, &time);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // from an application
        event.data.data32[1] = time;
        event.data.data32[2] = XCB_NONE;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
    return time != 0;
}

#endif

} // namespace

void BringForward(QWidget& window, const std::string& activationToken)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    const QString platform = QGuiApplication::platformName();
    if (!activationToken.empty() && platform == QLatin1String("wayland")) {
        // The toolkit's Wayland activation takes the token from the environment, and clears it.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    }
#ifdef TNX_HAVE_XCB
    if (!activationToken.empty() && platform == QLatin1String("xcb") && window.windowHandle() &&
        ActivateOnX11(*window.windowHandle(), activationToken))
        return;
#endif
    window.activateWindow();
}
