/*
 * Supplies one Polish sort order and the controls built on it or beside it: a list that stays
 * sorted, a button that Enter presses, and icons rendered from a picture at fixed sizes.
 */
#include "controls.h"

#include "picture.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>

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
    // The binary search relies on the entries being in this collator's order already. Adding "b"
    // to a, b, b, c tries positions 2 and 3 and inserts at 3, behind both equals.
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
        // A held Enter clicks once; its repeats are still swallowed here, so they do not reach the
        // parent window.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

QIcon svgIcon(const QString& file)
{
    const Picture picture(file);
    QIcon icon;
    if (picture.isNull())
        return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(picture.fitted(QSize(size, size))));
    return icon;
}

}  // namespace wsadnik::platform
