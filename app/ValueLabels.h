#pragma once

// Drawing a value's code labels in a grid cell.

#include <QRect>
#include <QString>

class QPainter;
class TVariable;

// Draws in the cell what model/rules/ValueText.h CollectValueLabels gives for the value of the
// variable: left-aligned and plain, in the cell's colour. The pen takes the
// labels' colour unless keepColour is set. A variable without codes draws nothing at all unless
// showRaw is set. Throws vexaldrin::EConvertError like the date and time code lookups.
void DrawValueLabels(const TVariable *variable, const QString &text, QPainter &canvas,
                     bool keepColour, bool showRaw, bool showUndefined, const QRect &cell);
