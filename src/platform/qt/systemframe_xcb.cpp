/*
 * Reads window frames from a property that the window manager sets on each window, and takes
 * positions and sizes from the X server, falling back on Qt's values when the program is not on
 * X11. awaitFrame() creates the window, looks for a frame already told, and only then requests one
 * and polls for about a second. A frame told later reaches the handler given to watchFrames()
 * through an event filter.
 */
#include "systemframe.h"
#include "systemframe_qt.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// The window manager draws the frame, and tells its size only through the
// _NET_FRAME_EXTENTS property. Asked before the window maps, it answers
// before the window is seen, so the window opens at its size at once.
namespace wsadnik::platform {

namespace {

// None when the program runs on another platform (offscreen, Wayland).
xcb_connection_t* x11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

// xcb hands over its replies as malloc'd blocks that the caller must free. A failed request gives
// null, so the users of a Reply test it first.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    // Asking for an atom costs a round trip to the server, so each answer is kept by name, a
    // failed one as XCB_ATOM_NONE.
    static QHash<QByteArray, xcb_atom_t> known;
    if (const auto found = known.constFind(name); found != known.constEnd())
        return *found;
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    known.insert(name, value);
    return value;
}

xcb_window_t rootWindow(xcb_connection_t* x) { return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root; }

Reply<xcb_get_property_reply_t> property(xcb_connection_t* x, xcb_window_t window, const char* name,
                                         xcb_atom_t type, std::uint32_t length)
{
    // The length counts units of four bytes: 4 asks for at most 16 bytes, 4096 for 16384.
    return {xcb_get_property_reply(x, xcb_get_property(x, 0, window, atom(x, name), type, 0, length), nullptr),
            &std::free};
}

std::optional<QMargins> frameExtents(xcb_connection_t* x, xcb_window_t window)
{
    const auto reply = property(x, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    // A property not set yet still brings a reply, with format 0 and no value. This check keeps
    // "not told yet" apart from a frame of zeros; four 32-bit numbers make the 16 bytes.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, so the middle values change places: 4, 6, 28, 5
    // becomes left 4, top 28, right 6, bottom 5.
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));  // left, right, top, bottom
}

bool windowManagerRuns(xcb_connection_t* x)
{
    const auto reply = property(x, rootWindow(x), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1);
    return reply && xcb_get_property_value_length(reply.get()) == 4;
}

bool windowManagerSupports(xcb_connection_t* x, const char* name)
{
    const auto reply = property(x, rootWindow(x), "_NET_SUPPORTED", XCB_ATOM_ATOM, 4096);
    if (!reply)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, atom(x, name)) != atoms + count;
}

// Tells of every window whose _NET_FRAME_EXTENTS the window manager sets.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    std::function<void(WId)> changed;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event that another client sent; masked off, such events count too.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        xcb_connection_t* x = x11();
        if (x && changed && change->atom == atom(x, "_NET_FRAME_EXTENTS"))
            changed(WId(change->window));
        // False lets Qt handle the event as well.
        return false;
    }
};

}  // namespace

std::optional<QMargins> awaitFrame(QWidget* window, bool noControlBox)
{
    xcb_connection_t* x = x11();
    if (!x) {
        window->winId();
        return qtframe::frame(window);
    }
    // Empty margins are a final answer here: without a window manager nothing draws a frame, and
    // waiting would only cost the full second. No value means that the frame is still unknown.
    if (!windowManagerRuns(x))
        return QMargins();
    const auto id = xcb_window_t(window->winId());
    if (noControlBox) {
        // Motif hints that name the decorations too: a title and a border,
        // moving only. Without them a window manager adds its default buttons.
        const std::uint32_t hints[5] = {1 | 2, 4, 2 | 8, 0, 0};  // functions, decorations; move; border, title
        const xcb_atom_t motif = atom(x, "_MOTIF_WM_HINTS");
        // Set before the frame is asked for, so that the window manager can reckon with these
        // decorations in its answer.
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);
    }
    if (const auto known = frameExtents(x, id))
        return known;
    if (!windowManagerSupports(x, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    // The message goes to the root window, where the window manager listens, and its window field
    // names the window meant.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(x, 0, rootWindow(x), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    // xcb buffers requests; this sends them off before the wait begins.
    xcb_flush(x);
    QElapsedTimer waited;
    waited.start();
    // The property is polled because no events are processed in this loop. The calling thread
    // stands still meanwhile, so the time is bounded.
    while (waited.elapsed() < 1000) {
        if (const auto told = frameExtents(x, id))
            return told;
        QThread::msleep(2);
    }
    return std::nullopt;
}

void watchFrames(std::function<void(WId)> changed)
{
    static FrameWatch* watch = nullptr;
    if (!x11())
        return;
    if (!watch) {
        watch = new FrameWatch;
        // Installed on the first call only; later calls just replace the handler, so no change is
        // reported twice.
        QCoreApplication::instance()->installNativeEventFilter(watch);
    }
    watch->changed = std::move(changed);
}

QMargins windowFrame(const QWidget* window)
{
    // Unlike winId(), internalWinId() does not create the window, so asking for the frame leaves
    // it as it is.
    if (!window->internalWinId())
        return {};
    if (xcb_connection_t* x = x11())
        return frameExtents(x, xcb_window_t(window->internalWinId())).value_or(QMargins());
    return qtframe::frame(window);
}

QRect outerRect(const QWidget* window)
{
    QRect client = qtframe::clientRect(window);
    if (xcb_connection_t* x = x11(); x && window->internalWinId()) {
        // As the X server holds it: a scaled window's own geometry is rounded.
        const auto id = xcb_window_t(window->internalWinId());
        Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr), &std::free);
        // A window manager may put the window inside a frame window of its own, and the geometry's
        // position is then relative to that. Translating the window's corner 0, 0 to the root
        // gives its place on the desktop.
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, id, rootWindow(x), 0, 0), nullptr),
            &std::free);
        if (size && at)
            client = {at->dst_x, at->dst_y, size->width, size->height};
    }
    return client.marginsAdded(windowFrame(window));
}

// The root window: the desktops the tests run on reserve none of it.
QRect workArea(const QWidget* window)
{
    if (xcb_connection_t* x = x11()) {
        Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(x, xcb_get_geometry(x, rootWindow(x)), nullptr),
                                             &std::free);
        if (root)
            return {0, 0, root->width, root->height};
    }
    return qtframe::screenRect(window);
}

}  // namespace wsadnik::platform
