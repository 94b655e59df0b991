// Drawing a value's code labels in a grid cell.

#include "app/ValueLabels.h"

#include "app/CellText.h"
#include "model/rules/ValueText.h"

#include <QPainter>
#include <QPen>

void DrawValueLabels(const TVariable *variable, const QString &text, QPainter &canvas,
                     bool keepColour, bool showRaw, bool showUndefined, const QRect &cell)
{
    const TValueLabels labels = CollectValueLabels(variable, text, showRaw, showUndefined);
    // Nothing is drawn when CollectValueLabels reports nothing drawn; a Color below 0 leaves the
    // canvas pen unchanged, and so does keepColour.
    if (!labels.Drawn)
        return;
    if (!keepColour && labels.Color >= 0) {
        QPen pen = canvas.pen();
        pen.setColor(ColorFromBgr(labels.Color));
        canvas.setPen(pen);
    }
    DrawCellText(labels.Text, canvas, cell, 0, false);
}
