#include "messagebox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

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

}  // namespace

int ShowMessage(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    const QString caption = title.isEmpty() ? kApplicationTitle : title;
    log().append({text, buttons, icon, caption});
    if (!queuedAnswers().isEmpty())
        return queuedAnswers().dequeue();

    // No parent: the window that asks may be closed by the time the box goes.
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon, caption,
                    text);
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
