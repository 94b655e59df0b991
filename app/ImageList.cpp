// TImageList: adding pictures.

#include "app/ImageList.h"

int TImageList::Add(const QImage &image)
{
    // A picture already the list's size is stored unchanged; any other is stretched to exactly
    // width by height, ignoring its aspect ratio.
    if (image.size() == QSize(m_width, m_height))
        m_images.push_back(image);
    else
        m_images.push_back(image.scaled(m_width, m_height, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation));
    // The new picture is always appended last, so its index is Count() - 1; the first Add returns
    // 0.
    return Count() - 1;
}

QPixmap TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return QPixmap();
    return QPixmap::fromImage(m_images[static_cast<std::size_t>(index)]);
}
