/*
 * Asks Windows for the desktop's colour and Qt for the drives, whose order is kept as it comes.
 */
#include "systemdesktop.h"

#include <QDir>

#include <windows.h>

namespace wsadnik::platform {

QColor desktopColour()
{
    const DWORD colour = GetSysColor(COLOR_DESKTOP);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

QStringList driveRoots()
{
    QStringList roots;
    for (const QFileInfo& drive : QDir::drives())
        roots << drive.absolutePath();
    return roots;
}

}  // namespace wsadnik::platform
