#pragma once

// TImageList: pictures of one size picked by index, drawn in front of list items.

#include <QImage>
#include <QPixmap>

#include <vector>

// A list of pictures of one size, picked by index, as list boxes and forms draw them in front of
// their items.
class TImageList
{
public:
    TImageList(int width, int height) : m_width(width), m_height(height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }
    // Index of the new picture; a picture of another size is scaled to the list's size.
    int Add(const QImage &image);
    // A null pixmap for an index out of range.
    QPixmap Image(int index) const;

private:
    int m_width;
    int m_height;
    // Images, not pixmaps: a list may outlive the application object (kept in a static).
    std::vector<QImage> m_images;
};
