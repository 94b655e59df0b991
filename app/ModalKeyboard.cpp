// Keeping Ctrl+Tab and Ctrl+Shift+Tab in the modal window they are pressed in.

#include "app/ModalKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class TModalKeyboardGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (!(key->modifiers() & Qt::ControlModifier) ||
            (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
            return false;
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        // No modal window of the program has a use for the two keys.
        return window && window->isModal();
    }
};

} // namespace

void KeepChildWindowKeysInModalWindows()
{
    static QPointer<TModalKeyboardGuard> guard;
    if (!qApp)
        return;
    if (!guard)
        guard = new TModalKeyboardGuard(qApp);
    // The filter installed last runs first: ahead of the child-window area's.
    qApp->removeEventFilter(guard);
    qApp->installEventFilter(guard);
}
