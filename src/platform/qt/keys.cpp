#include "keys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>
#include <QWindow>

namespace wsadnik::platform {

namespace {

class KeyRepeatGuard : public QObject {
public:
    KeyRepeatGuard() : QObject(QCoreApplication::instance())
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { m_down.clear(); });
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Keys come to the window first and are passed on to its focus from there.
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !receiver->isWindowType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool held = m_down.contains(key->key());
        if (!key->isAutoRepeat()) {
            if (type == QEvent::KeyPress)
                m_down.insert(key->key());
            else
                m_down.remove(key->key());
            return false;
        }
        if (held)
            return false;
        // A repeat of a key not held: the release that went before it is
        // dropped, and the press is delivered as the fresh press it is.
        if (type == QEvent::KeyRelease)
            return true;
        m_down.insert(key->key());
        QKeyEvent fresh(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                        key->nativeVirtualKey(), key->nativeModifiers(), key->text(), false,
                        key->count(), key->device());
        QCoreApplication::sendEvent(receiver, &fresh);
        event->setAccepted(fresh.isAccepted());
        return true;
    }

private:
    QSet<int> m_down;
};

}  // namespace

void guardKeyRepeats()
{
    static KeyRepeatGuard* guard = nullptr;
    if (!guard && qGuiApp) {
        guard = new KeyRepeatGuard;
        qGuiApp->installEventFilter(guard);
    }
}

}  // namespace wsadnik::platform
