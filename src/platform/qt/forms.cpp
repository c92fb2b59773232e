#include "forms.h"

#include "keys.h"
#include "systemframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace wsadnik::platform {

namespace {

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

void Form::open()
{
    watchFrames(&Form::refitFrame);
    // Fixed first: the window manager frames a fixed window differently.
    fitOuterSize(QMargins());
    const std::optional<QMargins> frame = awaitFrame(this, m_refuseFrameClose);
    fitOuterSize(frame.value_or(QMargins()));
    show();
    raise();
    activateWindow();
}

void Form::refitFrame(WId window)
{
    for (const QString& name : openForms()) {
        Form* form = openForm(name);
        if (form->internalWinId() != window)
            continue;
        QMetaObject::invokeMethod(
            form, [form] {
                const QMargins frame = windowFrame(form);
                if (frame != form->m_frame)
                    form->fitOuterSize(frame);
            },
            Qt::QueuedConnection);
    }
}

void Form::comeToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool Form::unload()
{
    if (m_closing)
        return false;
    m_closing = true;
    Form_Unload();
    return true;
}

}  // namespace wsadnik::platform
