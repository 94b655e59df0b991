#pragma once

// TImageListBox: a list box with a small picture in front of each item.

#include "app/ImageList.h"
#include "model/support/Lists.h"

#include <QListWidget>

#include <memory>

// A list box that draws a small picture from an image list in front of each item. Items have one
// height: the pictures' height + 1, or the font's height when that is taller. The owner keeps
// the item pictures in step with the items: SetItemImage after adding an item, DeleteItemImage
// when deleting one.
class TImageListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TImageListBox(QWidget *owner = nullptr);
    ~TImageListBox() override;

    // Nothing when it is the current list; else every item loses its picture.
    void SetImageList(std::shared_ptr<const TImageList> list);
    const TImageList *ImageList() const { return m_imageList.get(); }
    int ImageWidth() const { return m_imageWidth; }
    int ImageRowHeight() const { return m_imageRowHeight; }
    int ItemHeight() const { return m_itemHeight; }
    // Picture index of each item, -1 for none; may be shorter than the item list.
    const TIntegerList &ItemImages() const { return m_itemImages; }
    // Ignored for an item out of range, without an image list, or for an index that is neither
    // -1 (no picture) nor a picture of the list.
    void SetItemImage(int item, int imageIndex);
    // The picture index of an item, -1 for none.
    int ItemImage(int item) const;
    // Removes every item with its picture.
    void ClearItems();
    // Removes the item's entry (later items move up); ignored for an index out of range.
    void DeleteItemImage(int item);

signals:
    // The selection changed.
    void Change();

protected:
    void changeEvent(QEvent *event) override;

private:
    class TDelegate;

    void UpdateItemHeight();

    std::shared_ptr<const TImageList> m_imageList;
    int m_imageWidth = 0;
    int m_imageRowHeight = 0;
    int m_itemHeight = 0;
    TIntegerList m_itemImages;
};
