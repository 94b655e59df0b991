#pragma once

// TTabStopDelegate: list items whose tab characters move the text on to evenly spaced tab stops.

#include <QStyledItemDelegate>

// Draws an item's text with its tabs reaching the next multiple of the tab stop distance, counted
// from where the text starts, so that what follows a tab stands at the same place in every item
// of the list.
class TTabStopDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TTabStopDelegate(int tabStopDistance, QObject *parent);

    int TabStopDistance() const { return m_tabStopDistance; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The width of the text with its tabs expanded.
    int TextWidth(const QString &text, const QFont &font) const;

    int m_tabStopDistance;
};
