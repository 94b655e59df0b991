// TTabStopDelegate: the item drawn by the style without its text, then the text part by part on
// its tab stops.

#include "app/TabStopDelegate.h"

#include "app/CellText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

// The distance is kept at 1 or more, as SetTabStopDistance also does, because Layout divides by
// it.
TTabStopDelegate::TTabStopDelegate(int tabStopDistance, QObject *parent)
    : QStyledItemDelegate(parent), m_tabStopDistance(std::max(tabStopDistance, 1))
{
}

void TTabStopDelegate::SetTabStopDistance(int tabStopDistance)
{
    const int distance = std::max(tabStopDistance, 1);
    // An unchanged distance returns early; otherwise sizeHintChanged with an invalid index asks
    // the view to lay out every item again, since the widths from sizeHint depend on the distance.
    if (distance == m_tabStopDistance)
        return;
    m_tabStopDistance = distance;
    emit sizeHintChanged(QModelIndex());
}

std::vector<TTabStopDelegate::Part> TTabStopDelegate::Layout(const QString &text,
                                                             const QFontMetrics &metrics) const
{
    // Splitting never gives an empty list, because an empty text gives one empty piece, so parts
    // always has a last element for sizeHint to use; a text without tabs becomes one part at 0.
    const QStringList pieces = text.split(QLatin1Char('\t'));
    const int gap = std::max(metrics.averageCharWidth(), 1);
    std::vector<Part> parts;
    int left = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (i + 1 == pieces.size()) {
            parts.push_back({piece, left});
            break;
        }
        // The first tab stop past the start of the part (a tab always moves on).
        const int stop = (left / m_tabStopDistance + 1) * m_tabStopDistance;
        // Example: distance 100, gap 8, left 100 gives stop 200 and room 92, so a part wider than
        // 92 pixels is elided to fit; a negative room is held at 0.
        const int room = std::max(stop - left - gap, 0);
        const QString shown = metrics.horizontalAdvance(piece) <= room
                                  ? piece
                                  : metrics.elidedText(piece, Qt::ElideRight, room);
        parts.push_back({shown, left});
        // The next part starts at the stop whatever width the shown text took, and this keeps the
        // columns aligned across items.
        left = stop;
    }
    return parts;
}

void TTabStopDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The text rectangle is taken while the item still holds its text, before the text is cleared
    // for drawControl.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QString text = item.text;
    // The style draws the background, the selection and the focus; the text is ours.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const int margin = ItemTextMargin(widget);
    const QRect area = textRect.adjusted(margin, 0, -margin, 0);
    // Disabled takes precedence; otherwise an active window uses Normal colours and an inactive
    // one Inactive, and selected items take HighlightedText.
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    const QFontMetrics metrics(item.font);
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    // Each part's rectangle runs to the area's right edge and the last part is never cut, so the
    // clip keeps everything drawn inside the text area.
    painter->setClipRect(area);
    for (const Part &part : Layout(text, metrics)) {
        const QRect partArea(area.left() + part.left, area.top(),
                             std::max(area.width() - part.left, 0), area.height());
        painter->drawText(partArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          part.text);
    }
    painter->restore();
}

QSize TTabStopDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics metrics(item.font);
    const std::vector<Part> parts = Layout(item.text, metrics);
    // The width grows by what the tab stops add: a plain advance of 150 with a last part at 200
    // that is 40 wide gives 240, so 90 more.
    const int laidOut = parts.back().left + metrics.horizontalAdvance(parts.back().text);
    size.rwidth() += laidOut - metrics.horizontalAdvance(item.text);
    return size;
}
