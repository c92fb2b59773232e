/*
 * Answers from Qt's own values, which the qtframe helpers scale to the desktop's pixels.
 */
#include "systemframe.h"
#include "systemframe_qt.h"

namespace wsadnik::platform {

std::optional<QMargins> awaitFrame(QWidget* window, bool)
{
    // Creates the native window, and with it the QWindow handle without which frame() gives empty
    // margins.
    window->winId();
    return qtframe::frame(window);
}

// Qt tells no change of a frame.
void watchFrames(std::function<void(WId)>) {}

QMargins windowFrame(const QWidget* window)
{
    return window->internalWinId() ? qtframe::frame(window) : QMargins();
}

QRect outerRect(const QWidget* window) { return qtframe::clientRect(window).marginsAdded(windowFrame(window)); }

QRect workArea(const QWidget* window) { return qtframe::screenRect(window); }

}  // namespace wsadnik::platform
