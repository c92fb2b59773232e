/*
 * Answers with one fixed colour, and lists the root first, then the other mounted volumes sorted
 * by path.
 */
#include "systemdesktop.h"

#include <QStorageInfo>

#include <algorithm>

namespace wsadnik::platform {

QColor desktopColour() { return QColor(0x3a, 0x6e, 0xa5); }

QStringList driveRoots()
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    // Sorting starts after the first entry, so the root stays in front.
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

}  // namespace wsadnik::platform
