// Keeping a window active when the modal window above it closes and the desktop does not hand
// the activation back.

#include "app/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class TActivationKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || !window->isModal())
            return false;
        const QPointer<QWidget> owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        // Once the window is gone and its event loop has returned; the desktop may have done it.
        QTimer::singleShot(0, this, [owner] {
            if (QApplication::activeWindow() || QApplication::activePopupWidget())
                return;
            QWidget *next = QApplication::activeModalWidget();
            if (!next)
                next = owner;
            if (next && next->isVisible())
                next->activateWindow();
        });
        return false;
    }
};

} // namespace

void KeepActivationAfterModalWindows()
{
    static QPointer<TActivationKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new TActivationKeeper(qApp);
    qApp->installEventFilter(keeper);
}
