#include "controls.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#ifdef WSADNIK_NO_SVG
#include <QFile>
#include <QFileInfo>
#else
#include <QSvgRenderer>
#endif

#include <algorithm>

namespace wsadnik::platform {

QCollator newPolishCollator()
{
    QCollator collator(QLocale(QLocale::Polish, QLocale::Poland));
    collator.setNumericMode(true);
    return collator;
}

const QCollator& polishCollator()
{
    static const QCollator collator = newPolishCollator();
    return collator;
}

void SortedListBox::AddItem(const QString& text)
{
    const QCollator& collator = polishCollator();
    // After equal entries, so that a name standing twice shows twice in order.
    int low = 0;
    int high = count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (collator.compare(item(mid)->text(), text) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    insertItem(low, text);
}

QString SortedListBox::Text() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

QIcon svgIcon(const QString& file)
{
#ifdef WSADNIK_NO_SVG
    // Without Qt SVG the picture comes rendered: png/<name>-<size>.png beside it.
    QIcon icon;
    const QString stem = file.left(file.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("png/") +
                         QFileInfo(file).completeBaseName();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString png = QStringLiteral("%1-%2.png").arg(stem).arg(size);
        if (QFile::exists(png))
            icon.addFile(png);
    }
    return icon;
#else
    QSvgRenderer renderer(file);
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
#endif
}

}  // namespace wsadnik::platform
