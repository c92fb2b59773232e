#include "systemframe.h"

#include <QWidget>
#include <QWindow>

namespace wsadnik::platform {

QMargins systemFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle)
        return {};
    const QMarginsF frame = QMarginsF(handle->frameMargins()) * handle->devicePixelRatio();
    return frame.toMargins();
}

}  // namespace wsadnik::platform
