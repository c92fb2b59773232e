#pragma once

#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// What Qt itself tells, in the desktop's pixels: the answers where no other
// window system answers, and on a platform other than the one built for
// (offscreen on an X11 build).
namespace wsadnik::platform::qtframe {

inline QMargins frame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle)
        return {};
    return (QMarginsF(handle->frameMargins()) * handle->devicePixelRatio()).toMargins();
}

inline QRect clientRect(const QWidget* window)
{
    const qreal scale = window->devicePixelRatio();
    return {(QPointF(window->geometry().topLeft()) * scale).toPoint(),
            (QSizeF(window->geometry().size()) * scale).toSize()};
}

inline QRect screenRect(const QWidget* window)
{
    const QScreen* screen = window->screen();
    const qreal scale = screen->devicePixelRatio();
    return {(QPointF(screen->geometry().topLeft()) * scale).toPoint(),
            (QSizeF(screen->geometry().size()) * scale).toSize()};
}

}  // namespace wsadnik::platform::qtframe
