// What the X11 display of the session tells without Qt's window system: the root window's size
// and whether a desktop window covers it.

#include "LinuxRoutes.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

struct TDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// The display of $DISPLAY and its first screen; null without one.
struct TDisplay {
    std::unique_ptr<xcb_connection_t, TDisconnect> Connection;
    xcb_screen_t* Screen = nullptr;

    TDisplay()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
        int number = 0;
        Connection.reset(xcb_connect(nullptr, &number));
        if (xcb_connection_has_error(Connection.get())) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(Connection.get()));
        for (int i = 0; it.rem && i < number; ++i)
            xcb_screen_next(&it);
        if (it.rem) Screen = it.data;
    }

    xcb_atom_t Atom(const char* name) const
    {
        const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            Connection.get(), xcb_intern_atom(Connection.get(), 1, uint16_t(strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit values of a window's property.
    std::vector<uint32_t> Values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            Connection.get(),
            xcb_get_property(Connection.get(), 0, window, property, type, 0, 4096), nullptr));
        if (!reply || reply->format != 32) return {};
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
};

} // namespace

std::optional<QSize> X11RootSize()
{
    const TDisplay display;
    if (!display.Screen) return std::nullopt;
    return QSize(display.Screen->width_in_pixels, display.Screen->height_in_pixels);
}

std::optional<QRect> X11WorkArea()
{
    const TDisplay display;
    if (!display.Screen) return std::nullopt;
    const std::vector<uint32_t> area =
        display.Values(display.Screen->root, display.Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    if (area.size() < 4) return std::nullopt;
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

bool X11DesktopWindowExists()
{
    const TDisplay display;
    if (!display.Screen) return false;
    xcb_connection_t* c = display.Connection.get();
    const xcb_window_t root = display.Screen->root;
    const xcb_atom_t type = display.Atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = display.Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    if (type == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE) return false;

    // The windows a window manager manages, and the top-level ones (a desktop window may run
    // without a window manager).
    std::vector<uint32_t> windows =
        display.Values(root, display.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.insert(windows.end(), children,
                       children + xcb_query_tree_children_length(tree.get()));
    }
    // Mapped or not: at log-on the desktop may not have shown its window yet, and will.
    for (const uint32_t window : windows) {
        for (const uint32_t t : display.Values(window, type, XCB_ATOM_ATOM))
            if (t == desktop) return true;
    }
    return false;
}

std::vector<TMonitor> X11Monitors()
{
    const TDisplay display;
    if (!display.Screen) return {};
    xcb_connection_t* c = display.Connection.get();
    // The monitors RandR 1.5 lists, named after their outputs unless someone named them.
    const TReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        c, xcb_randr_get_monitors(c, display.Screen->root, 1), nullptr));
    if (!reply) return {};
    std::vector<TMonitor> monitors;
    for (xcb_randr_monitor_info_iterator_t it =
             xcb_randr_get_monitors_monitors_iterator(reply.get());
         it.rem; xcb_randr_monitor_info_next(&it)) {
        const TReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
        TMonitor monitor;
        if (name)
            monitor.Name.assign(xcb_get_atom_name_name(name.get()),
                                std::size_t(xcb_get_atom_name_name_length(name.get())));
        monitor.Left = it.data->x;
        monitor.Top = it.data->y;
        monitor.Width = it.data->width;
        monitor.Height = it.data->height;
        monitor.Primary = it.data->primary != 0;
        // The primary one first, as X11's heads (Xinerama) count them.
        if (monitor.Primary)
            monitors.insert(monitors.begin(), std::move(monitor));
        else
            monitors.push_back(std::move(monitor));
    }
    return monitors;
}

QStringList X11MonitorNames()
{
    QStringList names;
    for (const TMonitor& monitor : X11Monitors())
        names << QString::fromStdString(monitor.Name);
    return names;
}
