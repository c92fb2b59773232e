#pragma once

#include <QCollator>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QString>

namespace wsadnik::platform {

// Polish alphabetical order with numbers compared by value ("-2" before
// "-10", "Ł" between "L" and "M").
const QCollator& polishCollator();
// A collator of its own, for another thread.
QCollator newPolishCollator();

// A list box that keeps its entries sorted as they are added. Qt's own
// sorting compares code points and would put "Ł" after "Z".
class SortedListBox : public QListWidget {
    Q_OBJECT

public:
    using QListWidget::QListWidget;

    void AddItem(const QString& text);
    // The selected entry, or the empty text.
    QString Text() const;
};

// A command button that Enter presses too, not only Space, as the desktop's
// buttons do.
class CommandButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// An icon drawn from an SVG at the sizes the desktop asks for.
QIcon svgIcon(const QString& file);

}  // namespace wsadnik::platform
