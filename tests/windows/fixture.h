#pragma once

#include "forms.h"
#include "messagebox.h"
#include "program.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace wsadnik::test {

// Every test starts with no window open, no message logged and the program
// not ended. The end is recorded instead of quitting the test's event loop.
inline void freshStart()
{
    static const bool registered = [] {
        registerWindows();
        platform::setProgramEndHandler([] {});
        return true;
    }();
    Q_UNUSED(registered);
    platform::resetForms();
    platform::clearMessages();
}

// Lets queued work run and the windows closed meanwhile go.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class W>
W* find(const QString& form, const QString& control)
{
    platform::Form* window = platform::openForm(form);
    return window ? window->findChild<W*>(control) : nullptr;
}

inline void trigger(const QString& form, const QString& command)
{
    auto* action = find<QAction>(form, command);
    QVERIFY2(action, qPrintable(form + ": " + command));
    action->trigger();
    settle();
}

// Presses a button of the real modal box that the next handler opens, and
// keeps the box's text.
class ModalBoxPresser : public QObject {
public:
    explicit ModalBoxPresser(QMessageBox::StandardButton button) : m_button(button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_text = box->text();
            m_title = box->windowTitle();
            m_timer.stop();
            if (QAbstractButton* button = box->button(m_button))
                button->click();
        });
        m_timer.start(20);
    }

    const QString& text() const { return m_text; }
    const QString& title() const { return m_title; }

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    QString m_text;
    QString m_title;
};

// Live top-level windows of a name, closed or not, to catch second copies.
inline int liveWindows(const QString& name)
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            ++count;
    }
    return count;
}

}  // namespace wsadnik::test
