#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

// What the window system tells of a window and of the desktop, in the
// desktop's pixels. Each system answers in a file of its own, chosen by the
// build: systemframe_win32.cpp, systemframe_xcb.cpp (X11), and
// systemframe_qt.cpp where Qt alone tells.
namespace wsadnik::platform {

// The frame the window will get, asked once it exists and before it shows;
// none when the window manager will not tell before the window maps (it
// tells watchFrames() when it sets it). noControlBox: a title and a border,
// no buttons.
std::optional<QMargins> awaitFrame(QWidget* window, bool noControlBox);

// changed hears of every window whose frame the window manager changes
// after it showed. The last handler given holds.
void watchFrames(std::function<void(WId)> changed);

// The frame round a window now (empty without a window manager).
QMargins windowFrame(const QWidget* window);

// What the tests measure: the window's whole rectangle, frame included, and
// the area the windows are centred on, as the system holds them.
QRect outerRect(const QWidget* window);
QRect workArea(const QWidget* window);

}  // namespace wsadnik::platform
