#pragma once

// TChildWindowArea: the main window's area of child windows.

#include <QMdiArea>

// The area of child windows ("Tabla de datos", "Tabla de variables"). Ctrl+Tab and Ctrl+Shift+Tab
// switch them while the keys are pressed in the main window itself. A window of its own (a
// modal form or dialog opened over a child window, whose widgets have the child window among
// their owners) keeps the keys: they switch nothing behind it and reach its own widgets.
class TChildWindowArea final : public QMdiArea
{
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
