#pragma once

// Drawing text in the cells of the grids: lines, alignment, embossing, and colours kept as BGR
// integers.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// Grid-cell text drawing. Lines end at CR; the font, the font colour (the pen) and the cell
// colour (the brush) are the painter's.

// Pixel width of the widest line on the painter's font (0 for an empty text).
int MaxLineWidth(const QString &text, const QPainter &canvas);

// Alignment: 0 left, 1 centre, 2 right; a text wider than the cell is drawn left-aligned. The
// whole cell is filled with the brush (made solid) and the lines are centred vertically; "&"
// is drawn as it is. Embossed: a white copy one pixel below and right of a grey one. The pen is
// left with the colour of the last copy drawn.
void DrawCellText(const QString &text, QPainter &canvas, const QRect &cell, int alignment,
                  bool embossed);

// The room an item view's style leaves on either side of an item's text, in pixels.
int ItemTextMargin(const QWidget *view);

// A colour kept as an integer in the 0x00BBGGRR order.
QColor ColorFromBgr(int bgr);
