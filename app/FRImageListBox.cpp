// TImageListBox: item heights and drawing each item's picture in front of its text.

#include "app/FRImageListBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

// Draws an item as the list box's owner-drawn items: background, picture, text on one line.
class TImageListBox::TDelegate : public QStyledItemDelegate
{
public:
    // Parenting the delegate to the box ties its lifetime to the box, and the reference it keeps
    // never outlives it.
    explicit TDelegate(TImageListBox &box) : QStyledItemDelegate(&box), m_box(box) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row has the box's one item height; only the width comes from the view.
        return QSize(option.rect.width(), m_box.ItemHeight());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        // The painter is saved and restored so the pen and fill set here do not carry over to the
        // next item.
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        QRect textRect = option.rect;
        const TImageList *images = m_box.ImageList();
        // Text is moved right by the picture's width plus 2 pixels whenever the list holds any
        // picture, even for an item with none, so all texts start in one column.
        if (images && images->Count() > 0) {
            // ItemImage gives -1 for rows past the end of the picture entries, so those rows draw
            // no picture.
            const int image = m_box.ItemImage(index.row());
            if (image >= 0)
                painter->drawPixmap(option.rect.topLeft(), images->Image(image));
            textRect.setLeft(textRect.left() + m_box.ImageWidth() + 2);
        }
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        // Study texts are drawn as they are: no "&" mnemonic, tabs expanded, one line.
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                                        Qt::TextExpandTabs,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TImageListBox &m_box;
};

TImageListBox::TImageListBox(QWidget *owner) : QListWidget(owner)
{
    // Only the Base colour is set, so the list's background is white.
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    resize(120, 300);
    // Uniform sizes fit here because every row is ItemHeight() tall.
    setUniformItemSizes(true);
    setItemDelegate(new TDelegate(*this));
    // Re-emits every selection change as Change.
    connect(this, &QListWidget::itemSelectionChanged, this, &TImageListBox::Change);
    // Without an image list the row height is zero, so the first item height is the font's.
    UpdateItemHeight();
}

TImageListBox::~TImageListBox() = default;

void TImageListBox::SetImageList(std::shared_ptr<const TImageList> list)
{
    // Setting the same list again keeps the items' pictures; any other list, or none, resets them.
    if (list == m_imageList)
        return;
    m_imageList = std::move(list);
    m_imageWidth = m_imageList ? m_imageList->Width() : 0;
    // An image list adds 1 pixel of row height; no list means no picture width and no picture
    // height.
    m_imageRowHeight = m_imageList ? m_imageList->Height() + 1 : 0;
    // One empty entry per item: the items keep their places whatever the new list holds.
    m_itemImages.Clear();
    // The entry list is rebuilt to the current item count, all set to -1.
    for (int item = 0; item < count(); ++item)
        m_itemImages.Add(-1);
    UpdateItemHeight();
}

void TImageListBox::SetItemImage(int item, int imageIndex)
{
    // Nothing changes for a bad item, a missing list, or an index outside -1 to Count()-1.
    if (item < 0 || item >= count() || !m_imageList || imageIndex < -1 ||
        imageIndex >= m_imageList->Count())
        return;
    // Pads with -1 up to the item. With 3 entries, item 5 adds entries 3 and 4 as -1, then sets
    // entry 5.
    while (m_itemImages.Count() <= item)
        m_itemImages.Add(-1);
    m_itemImages.Put(item, imageIndex);
    viewport()->update();
}

int TImageListBox::ItemImage(int item) const
{
    if (item < 0 || item >= m_itemImages.Count())
        return -1;
    return m_itemImages.Get(item);
}

void TImageListBox::ClearItems()
{
    clear();
    // Both lists are emptied together, so no picture entry outlives its item.
    m_itemImages.Clear();
}

void TImageListBox::DeleteItemImage(int item)
{
    if (item < 0 || item >= m_itemImages.Count())
        return;
    // Later entries move up one place, to stay in step with an item removed at the same index.
    m_itemImages.Delete(item);
    viewport()->update();
}

void TImageListBox::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    // A new font can change the font height, and with it the row height.
    if (event->type() == QEvent::FontChange)
        UpdateItemHeight();
}

void TImageListBox::UpdateItemHeight()
{
    // With 16-pixel pictures the image row height is 17, so a font 13 pixels high gives rows of 17
    // and a 20-pixel font gives 20.
    m_itemHeight = std::max(m_imageRowHeight, QFontMetrics(font()).height());
    // The delegate's size hint changed: the view lays its rows out again.
    scheduleDelayedItemsLayout();
    viewport()->update();
}
