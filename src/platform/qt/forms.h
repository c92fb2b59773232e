#pragma once

#include "geometry.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenuBar;

namespace wsadnik::platform {

// A top-level window of the program. Every window exists at most once and is
// opened and closed only through showForm() and closeForm(), which
// run its Form_Load and Form_Unload.
class Form : public QWidget {
    Q_OBJECT

public:
    // outerTwips: the size of the whole window, frame included.
    Form(const QString& name, QSize outerTwips);

    const QString& name() const { return m_name; }
    bool isClosing() const { return m_closing; }
    // Where the tables' places map to: the window below its menu bar.
    QWidget* client() const { return m_client; }
    QMenuBar* menuBar();

    // Places a control of the client area by its table row. The window grows
    // beyond its outer size only where the desktop's frame would otherwise
    // cut a control off.
    void place(QWidget* control, const Place& place);

protected:
    virtual void Form_Load() {}
    virtual void Form_Unload() {}

    // A fixed border: the user cannot resize the window. On Windows the frame
    // then has no sizing border.
    void setFixedBorder();
    // The window goes back to its place when the user moves it, and keeps its
    // size: the frame offers no maximise.
    void setFixedInPlace();
    // The frame's close request is refused (a window without control box).
    void refuseFrameClose() { m_refuseFrameClose = true; }

    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend Form* showForm(const QString& name);
    friend void closeForm(const QString& name);

    // Sized and centred by the frame it will get, shown and activated.
    void open();
    // An open window comes to the front, as a user who asks for it expects.
    void comeToFront();
    // Runs Form_Unload unless the window is closing already.
    bool unload();
    // Sizes and centres the window by the frame the desktop will draw round
    // it, learnt before the window shows.
    void fitOuterSize(const QMargins& frame);
    // After the window manager changed the frame of a window.
    static void refitFrame(WId window);
    void openMenuBar();
    bool isAwayFromHome() const;

    QString m_name;
    QSize m_outer;  // pixels
    QWidget* m_client;
    QMenuBar* m_menuBar = nullptr;
    QMargins m_frame;
    QSize m_extent;  // of the placed controls, pixels
    QRect m_home;    // of the client area
    bool m_fixedBorder = false;
    bool m_fixedInPlace = false;
    bool m_refuseFrameClose = false;
    bool m_closing = false;
    bool m_focusShown = false;
};

using FormFactory = std::function<Form*()>;
void registerForm(const QString& name, FormFactory factory);

// Opens the window (running its Form_Load) unless it is open already.
Form* showForm(const QString& name);
// Runs Form_Unload and destroys the window later, so that a handler still
// running on it finishes safely. Does nothing for a window that is not open.
void closeForm(const QString& name);

Form* openForm(const QString& name);
// Names of the open windows in the order in which they opened.
QStringList openForms();

// Ends at once: no Form_Unload runs. The program also ends when its last
// window has closed and no handler has opened another by the time control
// returns to the event loop.
void endProgram();
bool programEnded();

// Tests record the end instead of quitting the event loop.
void setProgramEndHandler(std::function<void()> handler);
// Destroys every window without unload handlers and forgets the end.
void resetForms();

}  // namespace wsadnik::platform
