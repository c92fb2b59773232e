#include "forms.h"

#include "keys.h"
#include "systemframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#ifdef WSADNIK_XCB
#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace wsadnik::platform {

namespace {

#ifdef WSADNIK_XCB
// The window manager draws the frame, and tells its size only through the
// _NET_FRAME_EXTENTS property. Asked before the window maps, it answers
// before the window is seen, so the window opens at its size at once.
xcb_connection_t* x11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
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
    return {xcb_get_property_reply(x, xcb_get_property(x, 0, window, atom(x, name), type, 0, length), nullptr),
            &std::free};
}

std::optional<QMargins> frameExtents(xcb_connection_t* x, xcb_window_t window)
{
    const auto reply = property(x, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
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

// The frame the window will get, or none when the window manager will not say
// before mapping; then the frame is learnt when it is set (FrameWatch).
std::optional<QMargins> awaitFrame(QWidget* window, bool noControlBox)
{
    xcb_connection_t* x = x11();
    if (!x) {
        window->winId();
        return systemFrame(window);
    }
    if (!windowManagerRuns(x))
        return QMargins();
    const auto id = xcb_window_t(window->winId());
    if (noControlBox) {
        // Motif hints that name the decorations too: a title and a border,
        // moving only. Without them a window manager adds its default buttons.
        const std::uint32_t hints[5] = {1 | 2, 4, 2 | 8, 0, 0};  // functions, decorations; move; border, title
        const xcb_atom_t motif = atom(x, "_MOTIF_WM_HINTS");
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);
    }
    if (const auto known = frameExtents(x, id))
        return known;
    if (!windowManagerSupports(x, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(x, 0, rootWindow(x), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000) {
        if (const auto told = frameExtents(x, id))
            return told;
        QThread::msleep(2);
    }
    return std::nullopt;
}
#else
std::optional<QMargins> awaitFrame(QWidget* window, bool)
{
    window->winId();
    return systemFrame(window);
}
#endif

struct Registry {
    QHash<QString, FormFactory> factories;
    QList<QPointer<Form>> open;  // in opening order
    std::function<void()> endHandler;
    bool ended = false;
    bool endCheckPending = false;
    int generation = 0;  // a reset drops the checks of the run before
};

Registry& registry()
{
    static Registry r;
    return r;
}

int indexOf(const QString& name)
{
    const auto& open = registry().open;
    for (int i = 0; i < open.size(); ++i) {
        if (open[i] && open[i]->name() == name)
            return i;
    }
    return -1;
}

void dispose(Form* form)
{
    form->hide();
    form->deleteLater();
}

// Deferred, because inside a handover there are moments with no window open.
void checkLastWindowLater()
{
    Registry& r = registry();
    if (r.endCheckPending)
        return;
    r.endCheckPending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [generation = r.generation] {
            if (generation != registry().generation)
                return;
            registry().endCheckPending = false;
            if (openForms().isEmpty() && !registry().ended)
                endProgram();
        },
        Qt::QueuedConnection);
}

// Shows the item that the keyboard has reached on the menu bar: some styles
// highlight a bar item only while its menu is pressed open.
class MenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem reached = *item;
                reached.state |= State_Sunken;
                QProxyStyle::drawControl(element, &reached, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

#ifdef WSADNIK_XCB
// Refits a window whenever its window manager changes the frame round it.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    static void install()
    {
        static FrameWatch* watch = nullptr;
        if (!watch && x11()) {
            watch = new FrameWatch;
            QCoreApplication::instance()->installNativeEventFilter(watch);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        xcb_connection_t* x = x11();
        if (!x || change->atom != atom(x, "_NET_FRAME_EXTENTS"))
            return false;
        for (const auto& form : registry().open) {
            if (form && form->internalWinId() == WId(change->window)) {
                QMetaObject::invokeMethod(
                    form, [form = form.data()] {
                        const QMargins frame = desktopFrame(form);
                        if (frame != form->m_frame)
                            form->fitOuterSize(frame);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};
#else
class FrameWatch {
public:
    static void install() {}
};
#endif

QMargins desktopFrame(const QWidget* window)
{
#ifdef WSADNIK_XCB
    if (xcb_connection_t* x = x11(); x && window->internalWinId())
        return frameExtents(x, xcb_window_t(window->internalWinId())).value_or(QMargins());
#endif
    return window->internalWinId() ? systemFrame(window) : QMargins();
}

QRect desktopClientRect(const QWidget* window)
{
#ifdef WSADNIK_XCB
    if (xcb_connection_t* x = x11(); x && window->internalWinId()) {
        const auto id = xcb_window_t(window->internalWinId());
        Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr), &std::free);
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, id, rootWindow(x), 0, 0), nullptr),
            &std::free);
        if (size && at)
            return {at->dst_x, at->dst_y, size->width, size->height};
    }
#endif
    const qreal scale = window->devicePixelRatio();
    return {(QPointF(window->geometry().topLeft()) * scale).toPoint(),
            (QSizeF(window->geometry().size()) * scale).toSize()};
}

QRect desktopScreenRect(const QWidget* window)
{
#ifdef WSADNIK_XCB
    if (xcb_connection_t* x = x11()) {
        Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(x, xcb_get_geometry(x, rootWindow(x)), nullptr),
                                             &std::free);
        if (root)
            return {0, 0, root->width, root->height};
    }
#endif
    const QScreen* screen = window->screen();
    const qreal scale = screen->devicePixelRatio();
    return {(QPointF(screen->geometry().topLeft()) * scale).toPoint(),
            (QSizeF(screen->geometry().size()) * scale).toSize()};
}

Form::Form(const QString& name, QSize outerTwips)
    : QWidget(nullptr), m_name(name), m_outer(toPixels(outerTwips, screenDpi())),
      m_client(new QWidget(this))
{
    setObjectName(name);
    guardKeyRepeats();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_client, 1);
    resize(m_outer);
}

QMenuBar* Form::menuBar()
{
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(this);
        // Kept inside the window so that commands stand directly on its bar.
        m_menuBar->setNativeMenuBar(false);
        auto* style = new MenuBarStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(m_menuBar);
        m_menuBar->setStyle(style);
        layout()->setMenuBar(m_menuBar);
        // F10 opens the bar as Alt does, as on the desktop the program came from.
        auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
        connect(f10, &QShortcut::activated, this, &Form::openMenuBar);
    }
    return m_menuBar;
}

void Form::setFixedBorder()
{
    m_fixedBorder = true;
    // Without a maximise button; the window's own buttons, if it named them, stay.
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::CustomizeWindowHint
                   | Qt::MSWindowsFixedSizeDialogHint);
}

void Form::setFixedInPlace()
{
    m_fixedInPlace = true;
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void Form::openMenuBar()
{
    // The bar enters its keyboard mode, first item highlighted, on a lone Alt.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(this, &override);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
}

void Form::place(QWidget* control, const Place& place)
{
    platform::place(control, place);
    m_extent = m_extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
}

void Form::closeEvent(QCloseEvent* event)
{
    // The frame's close button closes the window by the same rules as a command.
    event->ignore();
    if (!m_closing && !m_refuseFrameClose)
        closeForm(m_name);
}

bool Form::isAwayFromHome() const
{
    // A pixel's play: a scaled desktop rounds the place both ways.
    return (geometry().topLeft() - m_home.topLeft()).manhattanLength() > 1;
}

void Form::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_fixedInPlace && isVisible() && isAwayFromHome() && !m_closing) {
        QTimer::singleShot(0, this, [this] {
            if (isAwayFromHome() && !isMaximized())
                setGeometry(m_home);
        });
    }
}

void Form::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_focusShown) {
        // The first activation marks the focus as a keyboard user needs it;
        // styles draw the mark only after keyboard moves.
        m_focusShown = true;
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focus = focusWidget())
            focus->update();
    }
    if (event->type() != QEvent::WindowStateChange || m_closing)
        return;
    // Undone where a window manager still offers what the window does not:
    // maximise on a fixed window, minimise on one without a control box.
    Qt::WindowStates refused;
    if (m_fixedBorder || m_fixedInPlace)
        refused |= Qt::WindowMaximized | Qt::WindowFullScreen;
    if (m_refuseFrameClose)
        refused |= Qt::WindowMinimized;
    if (windowState() & refused) {
        QTimer::singleShot(0, this, [this, refused] {
            setWindowState(windowState() & ~refused);
            setGeometry(m_home);
            show();
            raise();
            activateWindow();
        });
    }
}

void Form::fitOuterSize(const QMargins& frame)
{
    m_frame = frame;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The frame comes in the desktop's pixels; a scaled desktop has more of
    // them than the window's own.
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    const QMarginsF edge = QMarginsF(frame) / scale;
    const QSizeF edges(edge.left() + edge.right(), edge.top() + edge.bottom());
    // Up to the next whole pixel: the scaled window then lands within a pixel
    // of its size in the desktop's pixels.
    const QSizeF exact = QSizeF(m_outer) - edges;
    QSize inner(int(std::ceil(exact.width() - 0.01)), int(std::ceil(exact.height() - 0.01)));
    if (m_menuBar) {
        // The bar takes the height the layout will give it at this width.
        const int forWidth = m_menuBar->heightForWidth(inner.width());
        inner = inner.expandedTo(m_extent + QSize(0, forWidth > 0 ? forWidth : m_menuBar->sizeHint().height()));
    } else {
        inner = inner.expandedTo(m_extent);
    }
    if (m_fixedBorder || m_fixedInPlace)
        setFixedSize(inner);
    else
        resize(inner);
    const QSizeF outer = QSizeF(inner) + edges;
    const QRectF area = screen ? QRectF(screen->availableGeometry()) : QRectF(QPointF(), outer);
    // The client area's place: the frame's centred place moved in by the frame.
    const QPointF frameAt = area.topLeft() + QPointF((area.width() - outer.width()) / 2,
                                                     (area.height() - outer.height()) / 2);
    m_home = QRect((frameAt + QPointF(edge.left(), edge.top())).toPoint(), inner);
    setGeometry(m_home);
}

void registerForm(const QString& name, FormFactory factory)
{
    registry().factories.insert(name, std::move(factory));
}

Form* showForm(const QString& name)
{
    Registry& r = registry();
    if (r.ended)
        return nullptr;
    if (const int i = indexOf(name); i >= 0) {
        // An open window comes to the front, as a user who asks for it expects.
        Form* form = r.open[i];
        if (form->isMinimized())
            form->showNormal();
        form->raise();
        form->activateWindow();
        return form;
    }
    const auto factory = r.factories.constFind(name);
    if (factory == r.factories.constEnd())
        return nullptr;
    QPointer<Form> form = (*factory)();
    r.open.append(form);
    form->Form_Load();
    if (!form || form->m_closing || indexOf(name) < 0)
        return nullptr;
    FrameWatch::install();
    // Fixed first: the window manager frames a fixed window differently.
    form->fitOuterSize(QMargins());
    const std::optional<QMargins> frame = awaitFrame(form, form->m_refuseFrameClose);
    form->fitOuterSize(frame.value_or(QMargins()));
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void closeForm(const QString& name)
{
    Registry& r = registry();
    const int i = indexOf(name);
    if (i < 0)
        return;
    Form* form = r.open[i];
    if (form->m_closing)
        return;
    form->m_closing = true;
    form->Form_Unload();
    r.open.removeAll(QPointer<Form>(form));
    dispose(form);
    checkLastWindowLater();
}

Form* openForm(const QString& name)
{
    const int i = indexOf(name);
    return i >= 0 ? registry().open[i].data() : nullptr;
}

QStringList openForms()
{
    QStringList names;
    for (const auto& form : registry().open) {
        if (form && !form->isClosing())
            names.append(form->name());
    }
    return names;
}

void endProgram()
{
    Registry& r = registry();
    r.ended = true;
    const auto forms = std::exchange(r.open, {});
    for (const auto& form : forms) {
        if (form)
            dispose(form);
    }
    if (r.endHandler)
        r.endHandler();
    else
        QCoreApplication::quit();
}

bool programEnded() { return registry().ended; }

void setProgramEndHandler(std::function<void()> handler) { registry().endHandler = std::move(handler); }

void resetForms()
{
    Registry& r = registry();
    const auto forms = std::exchange(r.open, {});
    for (const auto& form : forms) {
        if (form)
            dispose(form);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.ended = false;
    r.endCheckPending = false;
    ++r.generation;
}

}  // namespace wsadnik::platform
