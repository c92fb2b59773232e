#pragma once

#include <QColor>
#include <QStringList>

// What the system's desktop offers the windows; each system answers in a
// file of its own, chosen by the build (systemdesktop_win32.cpp,
// systemdesktop_posix.cpp).
namespace wsadnik::platform {

// The desktop's own colour behind the windows: the system colour on Windows;
// other desktops have none, so Windows' default desktop blue stands in.
QColor desktopColour();

// The root paths of the drives, in the order a drive list shows them: drive
// letters on Windows, the root and then the mounted volumes elsewhere.
QStringList driveRoots();

}  // namespace wsadnik::platform
