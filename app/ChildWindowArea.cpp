// TChildWindowArea: the child-window keys taken only in the main window's own widgets.

#include "app/ChildWindowArea.h"

#include <QEvent>
#include <QWidget>

bool TChildWindowArea::eventFilter(QObject *watched, QEvent *event)
{
    // The area hears every key of the application: it looks for itself among the owners of the
    // widget that has the key, and that chain reaches past the window the key was pressed in.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease ||
         type == QEvent::ShortcutOverride) &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->window() != window())
        return QAbstractScrollArea::eventFilter(watched, event);
    return QMdiArea::eventFilter(watched, event);
}
