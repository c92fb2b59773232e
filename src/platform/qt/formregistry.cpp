/*
 * Holds the list of open windows and decides when the program ends. showForm() builds a window by
 * its factory, lists it, runs Form_Load and then opens it; closeForm() runs the unload handler,
 * unlists the window and leaves its deletion to the event loop. Each completed close queues a
 * check that ends the program if no window is open by then. The shared state has no lock, so calls
 * belong on the windows' thread.
 */
#include "formregistry.h"

#include "forms.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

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
    static Registry r;
    return r;
}

int indexOf(const QString& name)
{
    const auto& open = registry().open;
    for (int i = 0; i < open.size(); ++i) {
        if (open[i] && open[i]->name() == name)
            return i;
    }
    return -1;
}

void dispose(Form* form)
{
    form->hide();
    form->deleteLater();
}

// Every open window goes, without its unload handler.
void disposeAll()
{
    // The list is emptied first, so code that runs while the windows are hidden finds none of them
    // open.
    const auto forms = std::exchange(registry().open, {});
    for (const auto& form : forms) {
        if (form)
            dispose(form);
    }
}

// Deferred, because inside a handover there are moments with no window open.
void checkLastWindowLater()
{
    Registry& r = registry();
    if (r.endCheckPending)
        return;
    r.endCheckPending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [generation = r.generation] {
            // A check queued in generation 0 finds 1 after a reset and leaves without clearing the
            // pending flag, which may by now belong to a newer check.
            if (generation != registry().generation)
                return;
            registry().endCheckPending = false;
            if (openForms().isEmpty() && !registry().ended)
                endProgram();
        },
        Qt::QueuedConnection);
}

}  // namespace

void registerForm(const QString& name, FormFactory factory)
{
    registry().factories.insert(name, std::move(factory));
}

Form* showForm(const QString& name)
{
    Registry& r = registry();
    if (r.ended)
        return nullptr;
    if (const int i = indexOf(name); i >= 0) {
        Form* form = r.open[i];
        form->comeToFront();
        return form;
    }
    const auto factory = r.factories.constFind(name);
    if (factory == r.factories.constEnd())
        return nullptr;
    QPointer<Form> form = (*factory)();
    // Listed before Form_Load, so that a handler closing its own window finds it.
    r.open.append(form);
    form->Form_Load();
    // Form_Load may have closed this window or ended the program; it must then not be shown.
    if (!form || form->isClosing() || indexOf(name) < 0)
        return nullptr;
    form->open();
    return form;
}

void closeForm(const QString& name)
{
    Registry& r = registry();
    const int i = indexOf(name);
    if (i < 0)
        return;
    Form* form = r.open[i];
    // unload() refuses a window that is closing already, so a closeForm() from within Form_Unload
    // does nothing.
    if (!form->unload())
        return;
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
    // Set before the windows go, so that showForm() opens no new one from here on.
    r.ended = true;
    disposeAll();
    if (r.endHandler)
        r.endHandler();
    else
        QCoreApplication::quit();
}

bool programEnded() { return registry().ended; }

void setProgramEndHandler(std::function<void()> handler) { registry().endHandler = std::move(handler); }

void resetForms()
{
    disposeAll();
    // Deletes the hidden windows now instead of waiting for the event loop. The factories and the
    // end handler outlast the reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Registry& r = registry();
    r.ended = false;
    r.endCheckPending = false;
    ++r.generation;
}

}  // namespace wsadnik::platform
