#pragma once

#include "expected.h"
#include "filecontrols.h"
#include "forms.h"
#include "messagebox.h"
#include "paths.h"
#include "program.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace wsadnik::test {

// A Windows build run under wine, which shows a few things unlike Windows.
inline bool underWine()
{
#ifdef Q_OS_WIN
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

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

// Acts once on the real modal box that the next handler opens, as soon as it
// shows: the handler's own loop runs the check.
class OnShownBox : public QObject {
public:
    explicit OnShownBox(std::function<void(QMessageBox*)> act) : m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_timer.stop();
            m_act(box);
        });
        m_timer.start(20);
    }

private:
    std::function<void(QMessageBox*)> m_act;
    QTimer m_timer;
};

// Presses a button of the real modal box that the next handler opens, and
// keeps the box's text.
class ModalBoxPresser {
public:
    explicit ModalBoxPresser(QMessageBox::StandardButton button)
        : m_watch([this, button](QMessageBox* box) {
              m_text = box->text();
              m_title = box->windowTitle();
              if (QAbstractButton* pressed = box->button(button))
                  pressed->click();
          })
    {
    }

    const QString& text() const { return m_text; }
    const QString& title() const { return m_title; }

private:
    QString m_text;
    QString m_title;
    OnShownBox m_watch;
};

// A throwaway application folder with "load" and "wsad", made the program's
// folder while it lives.
class AppFolder {
public:
    AppFolder()
    {
        QDir(m_dir.path()).mkpath("load");
        QDir(m_dir.path()).mkpath("wsad");
        platform::setApplicationFolderForTests(QDir::toNativeSeparators(m_dir.path()).toStdString());
    }
    ~AppFolder() { platform::setApplicationFolderForTests({}); }

    QString path(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }

    void write(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray read(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

// A kind's batch file, relative to the application folder.
inline QString batchName(const expected::Kind& kind)
{
    return "wsad/" + QString::fromUtf8(kind.file);
}

// Waits until the picker's file list is complete, then double-clicks a file
// in it with the mouse.
inline void doubleClickFile(const QString& picker, const QString& file)
{
    auto* list = find<platform::FileList>(picker, "File1");
    QVERIFY2(list, qPrintable(picker));
    QTRY_VERIFY(list->isListed());
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                       file, 1, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(file));
    list->scrollTo(found.first());
    const QPoint at = list->visualRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list->FileName(), file);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    settle();
}

// Comes to a kind's picker by the way a user does: "Punkty", a precinct and a
// case number, "Dalej", then the kind's command in the chooser.
inline void openPicker(const QString& kindCommand = "Command12")
{
    startProgram();
    trigger("MDIForm1", "Command1(1)");
    find<QLineEdit>("Ladowacz", "kerg1(0)")->setText("K-1");
    find<QListWidget>("Ladowacz", "List1")->item(0)->setSelected(true);
    QTest::mouseClick(find<QPushButton>("Ladowacz", "Command1"), Qt::LeftButton);
    settle();
    trigger("Ewmapa", kindCommand);
}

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
