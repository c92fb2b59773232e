#pragma once

#include "formregistry.h"
#include "geometry.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QMenuBar;

namespace wsadnik::platform {

// A top-level window of the program. Every window exists at most once and is
// opened and closed only through showForm() and closeForm() (formregistry.h),
// which run its Form_Load and Form_Unload.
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

}  // namespace wsadnik::platform
