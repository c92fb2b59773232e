#include "messagebox.h"

#include "forms.h"
#include "keys.h"
#include "systemframe.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QResizeEvent>
#include <QScreen>
#include <QPointer>

#include <algorithm>

namespace wsadnik::platform {

namespace {

QQueue<int>& queuedAnswers()
{
    static QQueue<int> answers;
    return answers;
}

QList<ShownMessage>& log()
{
    static QList<ShownMessage> messages;
    return messages;
}

// The window that asks: the active one, else the one opened last.
QWidget* askingWindow()
{
    if (QWidget* active = QApplication::activeWindow(); active && !qobject_cast<QMessageBox*>(active))
        return active;
    const QStringList open = openForms();
    for (auto name = open.crbegin(); name != open.crend(); ++name) {
        if (QWidget* form = openForm(*name); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// In the window's own pixels.
QMargins frameOf(const QWidget* window)
{
    return (QMarginsF(windowFrame(window)) / window->devicePixelRatio()).toMargins();
}

// A box that stands centred on the window that asks, frame on frame, once its
// size is known and before the desktop shows it.
class CentredBox : public QMessageBox {
public:
    CentredBox(Icon icon, const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(icon, title, text), m_owner(owner)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        centre();
    }

    // The box lays its text out again once it is polished on the screen, and
    // takes its final size only then: centred on its first size, it would
    // stand too high.
    void resizeEvent(QResizeEvent* event) override
    {
        QMessageBox::resizeEvent(event);
        if (isVisible())
            centre();
    }

private:
    void centre()
    {
        if (!m_owner)
            return;
        // Before the box maps, an X11 window manager has not told its frame;
        // it frames the box as it framed the window that asks.
        QMargins frame = frameOf(this);
        if (frame.isNull())
            frame = frameOf(m_owner);
        const QSize outer = size().grownBy(frame);
        const QRect owner = m_owner->geometry().marginsAdded(frameOf(m_owner));
        QRect at(owner.center() - QPoint(outer.width() / 2, outer.height() / 2), outer);
        if (const QScreen* screen = m_owner->screen()) {
            const QRect area = screen->availableGeometry();
            at.moveLeft(std::clamp(at.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
            at.moveTop(std::clamp(at.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
        }
        // Placed by its client area, as the windows are: before the box maps
        // a frame's corner is not placed alike everywhere.
        const QPoint client = at.topLeft() + QPoint(frame.left(), frame.top());
        if (geometry().topLeft() != client)
            setGeometry(QRect(client, size()));
    }

    QPointer<QWidget> m_owner;
};

}  // namespace

int ShowMessage(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    const QString caption = title.isEmpty() ? kApplicationTitle : title;
    log().append({text, buttons, icon, caption});
    if (!queuedAnswers().isEmpty())
        return queuedAnswers().dequeue();

    // No parent: the window that asks may be closed by the time the box goes.
    guardKeyRepeats();
    CentredBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon, caption, text,
                   askingWindow());
    // Texts quote paths and a point file's items: never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return kYes;
    case QMessageBox::No: return kNo;
    default: return buttons == Buttons::YesNo ? kNo : kOk;
    }
}

void queueMessageAnswer(int answer) { queuedAnswers().enqueue(answer); }

const QList<ShownMessage>& shownMessages() { return log(); }

void clearMessages()
{
    log().clear();
    queuedAnswers().clear();
}

}  // namespace wsadnik::platform
