/*
 * Keeps the program's windows by name: factories are registered, showForm makes a window and runs
 * its Form_Load, and closeForm runs Form_Unload and removes it. One shared registry holds the
 * factories, the open windows and the end state. When a queued check finds no window left, the
 * program ends. Each window also corrects its own size and position once its frame is known.
 */
#include "forms.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace wsadnik::platform {

namespace {

struct Registry {
    QHash<QString, FormFactory> factories;
    QList<QPointer<Form>> open;  // in opening order
    std::function<void()> endHandler;
    bool ended = false;
    bool endCheckPending = false;
    int generation = 0;  // a reset drops the checks of the run before
};

Registry& registry()
{
    // Made at the first call, so forms registered before main starts find it too.
    static Registry r;
    return r;
}

int indexOf(const QString& name)
{
    const auto& open = registry().open;
    for (int i = 0; i < open.size(); ++i) {
        // A pointer turns null when its form is deleted elsewhere; such entries are passed over.
        if (open[i] && open[i]->name() == name)
            return i;
    }
    return -1;
}

void dispose(Form* form)
{
    form->hide();
    // Deletion waits for the event loop, because the call may come from inside the form's own
    // event handler, as from closeEvent.
    form->deleteLater();
}

// Deferred, because inside a handover there are moments with no window open.
void checkLastWindowLater()
{
    Registry& r = registry();
    // Several closings in a row share one queued check.
    if (r.endCheckPending)
        return;
    r.endCheckPending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [generation = r.generation] {
            if (generation != registry().generation)
                return;
            registry().endCheckPending = false;
            if (openForms().isEmpty() && !registry().ended)
                endProgram();
        },
        Qt::QueuedConnection);
}

}  // namespace

Form::Form(const QString& name, QSize outerTwips)
    : QWidget(nullptr), m_name(name), m_outer(toPixels(outerTwips, screenDpi())),
      m_client(new QWidget(this))
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_client, 1);
    resize(m_outer);
}

QMenuBar* Form::menuBar()
{
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(this);
        // Kept inside the window so that commands stand directly on its bar.
        m_menuBar->setNativeMenuBar(false);
        layout()->setMenuBar(m_menuBar);
    }
    return m_menuBar;
}

void Form::place(QWidget* control, const Place& place)
{
    platform::place(control, place);
    // right() and bottom() name the last pixel inside, hence the 1: a control at x 10 and 100 wide
    // has right() 109 and needs an extent of 110.
    m_extent = m_extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
}

void Form::closeEvent(QCloseEvent* event)
{
    // The frame's close button closes the window by the same rules as a command.
    event->ignore();
    if (!m_closing && !m_refuseFrameClose)
        closeForm(m_name);
}

void Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitOuterSize();
}

QMargins Form::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete)
        return QWidget::event(event);  // the window is gone afterwards
    const bool handled = QWidget::event(event);
    // Some window managers tell the frame's size only after the window shows.
    if (isVisible() && frameMargins() != m_frame)
        fitOuterSize();
    return handled;
}

void Form::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_fixedInPlace && isVisible() && pos() != m_home && !m_closing) {
        // Moved back only after the current event is done, and tested again, as the window may be
        // home by then. The timer dies with the form.
        QTimer::singleShot(0, this, [this] {
            if (pos() != m_home)
                move(m_home);
        });
    }
}

void Form::fitOuterSize()
{
    // Stored before resizing, so that the events the resize causes see an unchanged frame and do
    // not start another fit.
    m_frame = frameMargins();
    // An outer size of 400 x 300 with margins of 8, 31, 8 and 8 leaves 384 x 261. If the controls
    // reach to 390 x 200, the inner width grows to 390 and the outer to 406, so no control is cut
    // off.
    QSize inner = m_outer.shrunkBy(m_frame);
    if (m_menuBar) {
        // The bar takes the height the layout will give it at this width.
        const int forWidth = m_menuBar->heightForWidth(inner.width());
        inner = inner.expandedTo(m_extent + QSize(0, forWidth > 0 ? forWidth : m_menuBar->sizeHint().height()));
    } else {
        inner = inner.expandedTo(m_extent);
    }
    const QSize outer = inner.grownBy(m_frame);
    if (m_fixedBorder)
        setFixedSize(inner);
    else
        resize(inner);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The outer size is centred, as move places the frame: 406 x 300 in an area of 1920 x 1040
        // goes 757 right and 370 down from its corner.
        m_home = area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                         (area.height() - outer.height()) / 2);
        move(m_home);
    }
}

void registerForm(const QString& name, FormFactory factory)
{
    registry().factories.insert(name, std::move(factory));
}

Form* showForm(const QString& name)
{
    Registry& r = registry();
    if (r.ended)
        return nullptr;
    // An open form is returned as it is, without a second Form_Load and without being raised.
    if (const int i = indexOf(name); i >= 0)
        return r.open[i];
    const auto factory = r.factories.constFind(name);
    if (factory == r.factories.constEnd())
        return nullptr;
    QPointer<Form> form = (*factory)();
    // Listed before Form_Load, so that code run there can find the form or close it by name.
    r.open.append(form);
    form->Form_Load();
    // Form_Load may have deleted the form, closed it or ended the program. endProgram leaves
    // m_closing unset but empties the list, which the last test catches.
    if (!form || form->m_closing || indexOf(name) < 0)
        return nullptr;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void closeForm(const QString& name)
{
    Registry& r = registry();
    const int i = indexOf(name);
    if (i < 0)
        return;
    Form* form = r.open[i];
    if (form->m_closing)
        return;
    // Set before Form_Unload, so that a closeForm called from there returns at once and openForms
    // no longer names the form.
    form->m_closing = true;
    form->Form_Unload();
    // Removed by pointer, since Form_Unload may have opened or closed others and shifted the
    // index.
    r.open.removeAll(QPointer<Form>(form));
    dispose(form);
    checkLastWindowLater();
}

Form* openForm(const QString& name)
{
    const int i = indexOf(name);
    return i >= 0 ? registry().open[i].data() : nullptr;
}

QStringList openForms()
{
    QStringList names;
    for (const auto& form : registry().open) {
        if (form && !form->isClosing())
            names.append(form->name());
    }
    return names;
}

void endProgram()
{
    Registry& r = registry();
    // Set first, so that no form can be shown from here on. The forms go without their
    // Form_Unload.
    r.ended = true;
    const auto forms = std::exchange(r.open, {});
    for (const auto& form : forms) {
        if (form)
            dispose(form);
    }
    if (r.endHandler)
        r.endHandler();
    else
        QCoreApplication::quit();
}

bool programEnded() { return registry().ended; }

void setProgramEndHandler(std::function<void()> handler) { registry().endHandler = std::move(handler); }

void resetForms()
{
    Registry& r = registry();
    const auto forms = std::exchange(r.open, {});
    for (const auto& form : forms) {
        if (form)
            dispose(form);
    }
    // Carries out the waiting deletions now, so that the old forms are gone on return. Factories
    // and the end handler stay registered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.ended = false;
    r.endCheckPending = false;
    ++r.generation;
}

}  // namespace wsadnik::platform
