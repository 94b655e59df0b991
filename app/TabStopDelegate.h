#pragma once

// TTabStopDelegate: list items whose tab characters move the text on to evenly spaced tab stops.

#include <QStyledItemDelegate>

#include <vector>

class QFontMetrics;

// Draws an item's text with its tabs reaching the next multiple of the tab stop distance, counted
// from where the text starts, so that what follows a tab stands at the same place in every item
// of the list. A part too wide to end before its tab stop (with a blank of one average character
// left) is cut short with an ellipsis there: what follows the tab always keeps its column.
class TTabStopDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TTabStopDelegate(int tabStopDistance, QObject *parent);

    int TabStopDistance() const { return m_tabStopDistance; }
    // A new distance (at least 1): the view lays its items out again.
    void SetTabStopDistance(int tabStopDistance);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // One part of a text between tabs, as drawn: its text (cut short when it had to be) and
    // where it starts, counted from where the text starts.
    struct Part
    {
        QString text;
        int left = 0;
    };
    // The parts of a text laid out on the tab stops; the last part is never cut.
    std::vector<Part> Layout(const QString &text, const QFontMetrics &metrics) const;

private:
    int m_tabStopDistance;
};
