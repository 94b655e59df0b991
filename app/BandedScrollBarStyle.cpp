// Scroll bars drawn a band at a time into small images.

#include "app/BandedScrollBarStyle.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

void TBandedScrollBarStyle::drawComplexControl(ComplexControl control,
                                               const QStyleOptionComplex *option,
                                               QPainter *painter, const QWidget *widget) const
{
    const QRect area = option ? option->rect : QRect();
    // Anything but a scroll bar with a painter, a device and a non-empty area is drawn by the base
    // style unchanged.
    if (control != CC_ScrollBar || !painter || !painter->device() || area.isEmpty()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A square bar counts as vertical.
    const bool vertical = area.height() >= area.width();
    const int length = vertical ? area.height() : area.width();
    const qreal ratio = painter->device()->devicePixelRatioF();
    // For a 150-pixel bar the bands start at 0, 64 and 128, and the last one is 22 pixels long.
    for (int start = 0; start < length; start += BandLength) {
        const int size = std::min(BandLength, length - start);
        const QSize bandSize = vertical ? QSize(area.width(), size) : QSize(size, area.height());
        const QPoint bandOrigin = vertical ? QPoint(area.left(), area.top() + start)
                                           : QPoint(area.left() + start, area.top());
        // The image is sized in device pixels so that a band is as sharp as the screen. It starts
        // transparent so that pixels the bar leaves unpainted stay unpainted.
        QImage band(bandSize * ratio, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(ratio);
        band.fill(Qt::transparent);
        {
            QPainter bandPainter(&band);
            bandPainter.setFont(painter->font());
            bandPainter.setRenderHints(painter->renderHints());
            // The whole bar is drawn, shifted so that the band's origin falls at (0, 0). Whatever
            // lies outside the image is dropped.
            bandPainter.translate(-bandOrigin);
            QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        }
        // The band's painter has ended with its scope before its image is drawn.
        painter->drawImage(bandOrigin, band);
    }
}
