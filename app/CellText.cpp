// Drawing text in the cells of the grids: line splitting and widths, alignment, embossed text.

#include "app/CellText.h"

#include "platform/LineBreaks.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kAlignCentre = 1;
constexpr int kAlignRight = 2;

// Lines as the multi-line drawing call breaks them: at CR LF, CR or LF.
QStringList DrawnLines(const QString &text)
{
    return vexaldrin::WithLfLineBreaks(text).split(QLatin1Char('\n'));
}

void SetPenColor(QPainter &canvas, const QColor &color)
{
    QPen pen = canvas.pen();
    pen.setColor(color);
    canvas.setPen(pen);
}

// Draws the lines from (x, y) down, clipped to `clip`, each placed by the alignment. A line is
// measured only where the alignment needs its width; `knownWidth` (>= 0) is that of a single
// line measured already.
void DrawLines(QPainter &canvas, const QStringList &lines, int x, int y, int middle, int right,
               int alignment, const QRect &clip, int knownWidth = -1)
{
    if (clip.width() <= 0 || clip.height() <= 0)
        return;
    const QFontMetrics metrics = canvas.fontMetrics();
    canvas.save();
    canvas.setClipRect(clip, Qt::IntersectClip);
    canvas.setBackgroundMode(Qt::TransparentMode);
    int top = y;
    for (const QString &line : lines) {
        const int width = alignment == 0                          ? 0
                          : knownWidth >= 0 && lines.size() == 1 ? knownWidth
                                                                  : metrics.horizontalAdvance(line);
        int lineX = x;
        if (alignment == kAlignRight)
            lineX = right - width;
        else if (alignment == kAlignCentre)
            lineX = middle - width / 2;
        canvas.drawText(QPoint(lineX, top + metrics.ascent()), line);
        top += metrics.height();
    }
    canvas.restore();
}

// The common cell: one line, not embossed. Measured only where the alignment needs its width,
// and clipped only when it may reach past the cell.
void DrawSingleLine(const QString &text, QPainter &canvas, const QRect &cell, int alignment)
{
    const QFontMetrics metrics = canvas.fontMetrics();
    const int left = cell.left();
    const int right = cell.left() + cell.width();
    const int top = cell.top();
    const int bottom = cell.top() + cell.height();
    int width = -1;
    if (alignment != 0) {
        width = metrics.horizontalAdvance(text);
        if (right - left < width)
            alignment = 0;
    }
    const int height = metrics.height();
    int y = (top + bottom) / 2 - height / 2;
    if (y < top)
        y = top + 1;
    int x = left + 2;
    if (alignment == kAlignCentre)
        x = (left + right) / 2 - width / 2;
    else if (alignment == kAlignRight)
        x = right - width - 2;

    QBrush brush = canvas.brush();
    brush.setStyle(Qt::SolidPattern);
    canvas.setBrush(brush);
    canvas.fillRect(cell, brush);

    const QRect clip(QPoint(x, y), QPoint(right - 2 - 1, bottom - 1));
    if (text.isEmpty() || clip.width() <= 0 || clip.height() <= 0)
        return;
    const QPoint baseline(x, y + metrics.ascent());
    // A glyph may reach past the text's advance by the font's largest overhang.
    const bool inside = width >= 0 && y + height <= clip.bottom() + 1 &&
                        x + width + std::max(0, -metrics.minRightBearing()) <= clip.right() + 1;
    if (inside && canvas.backgroundMode() == Qt::TransparentMode) {
        canvas.drawText(baseline, text);
        return;
    }
    canvas.save();
    canvas.setClipRect(clip, Qt::IntersectClip);
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.drawText(baseline, text);
    canvas.restore();
}

} // namespace

int MaxLineWidth(const QString &text, const QPainter &canvas)
{
    const QFontMetrics metrics = canvas.fontMetrics();
    int widest = 0;
    const QStringList pieces = (text + QLatin1Char('\r')).split(QLatin1Char('\r'));
    for (const QString &piece : pieces)
        widest = std::max(widest, metrics.horizontalAdvance(piece));
    return widest;
}

void DrawCellText(const QString &text, QPainter &canvas, const QRect &cell, int alignment,
                  bool embossed)
{
    const bool singleLine =
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
    if (singleLine && !embossed) {
        DrawSingleLine(text, canvas, cell, alignment);
        return;
    }
    const int left = cell.left();
    const int right = cell.left() + cell.width();
    const int top = cell.top();
    const int bottom = cell.top() + cell.height();

    // Only a text that is not left-aligned needs measuring (and one too wide goes to the left).
    int width = 0;
    if (alignment != 0) {
        width = MaxLineWidth(text, canvas);
        if (right - left < width)
            alignment = 0;
    }

    const int height = canvas.fontMetrics().height();
    const int breaks = int(text.count(QLatin1Char('\r')));
    int y = (top + bottom) / 2 - (height * (breaks + 1)) / 2;
    if (y < top)
        y = top + 1;

    const int middle = (left + right) / 2;
    int x = left + 2;
    if (alignment == kAlignCentre)
        x = middle - width / 2;
    else if (alignment == kAlignRight)
        x = right - width - 2;

    if (embossed) {
        SetPenColor(canvas, Qt::white);
        ++x;
        ++y;
    }

    QBrush brush = canvas.brush();
    brush.setStyle(Qt::SolidPattern);
    canvas.setBrush(brush);
    canvas.fillRect(cell, brush);

    const QStringList lines = singleLine ? QStringList(text) : DrawnLines(text);
    const int knownWidth = singleLine && alignment != 0 ? width : -1;
    const QRect clip(QPoint(x, y), QPoint(right - 2 - 1, bottom - 1));
    DrawLines(canvas, lines, x, y, middle, right - 2, alignment, clip, knownWidth);

    if (embossed) {
        // The grey copy keeps the same line layout, one pixel up and left.
        SetPenColor(canvas, QColor(0x80, 0x80, 0x80));
        DrawLines(canvas, lines, x - 1, y - 1, middle - 1, right - 3, alignment, clip,
                  knownWidth);
    }
}

QColor ColorFromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int ItemTextMargin(const QWidget *view)
{
    const QStyle *style = view ? view->style() : nullptr;
    return style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 1;
}
