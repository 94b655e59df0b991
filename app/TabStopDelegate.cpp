// TTabStopDelegate: the item drawn by the style without its text, then the text with tab stops.

#include "app/TabStopDelegate.h"

#include "app/CellText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

QTextOption TabbedTextOption(int tabStopDistance)
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStopDistance);
    return option;
}

} // namespace

TTabStopDelegate::TTabStopDelegate(int tabStopDistance, QObject *parent)
    : QStyledItemDelegate(parent), m_tabStopDistance(std::max(tabStopDistance, 1))
{
}

int TTabStopDelegate::TextWidth(const QString &text, const QFont &font) const
{
    QTextLayout layout(text, font);
    layout.setTextOption(TabbedTextOption(m_tabStopDistance));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? int(std::ceil(line.naturalTextWidth())) : 0;
}

void TTabStopDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QString text = item.text;
    // The style draws the background, the selection and the focus; the text is ours.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const int margin = ItemTextMargin(widget);
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    painter->drawText(QRectF(textRect.adjusted(margin, 0, -margin, 0)), text,
                      TabbedTextOption(m_tabStopDistance));
    painter->restore();
}

QSize TTabStopDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int plain = QFontMetrics(item.font).horizontalAdvance(item.text);
    size.rwidth() += std::max(0, TextWidth(item.text, item.font) - plain);
    return size;
}
