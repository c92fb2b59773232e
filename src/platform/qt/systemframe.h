#pragma once

#include <QMargins>

class QWidget;

namespace wsadnik::platform {

// The frame the system will draw round the window, in the desktop's pixels,
// asked once the window exists (winId()) and before it shows.
QMargins systemFrame(const QWidget* window);

}  // namespace wsadnik::platform
