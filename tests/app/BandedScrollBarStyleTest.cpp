/*
 * Checks that the banded style draws scroll bars like the application's style. Each bar is
 * rendered once with the default style and once with TBandedScrollBarStyle onto the same
 * background, and the two images are compared pixel by pixel. Vertical bars must match exactly.
 * Horizontal ones may differ in at most four pixels, and no channel of any pixel may differ by
 * more than 32.
 */
#include "app/BandedScrollBarStyle.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QImage Rendered(QScrollBar &bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // Both renders get the same opaque background, so parts the style leaves unpainted compare
    // equal.
    image.fill(QColor(0xd4, 0xd0, 0xc8));
    QPainter painter(&image);
    bar.render(&painter);
    return image;
}

struct Difference
{
    int pixels = 0;
    int largest = 0; // in any channel, 0-255
};

Difference Compare(const QImage &a, const QImage &b)
{
    Difference difference;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            ++difference.pixels;
            // The four shifts read blue, green, red and alpha of the QRgb; for example, 0xFF102030
            // against 0xFF102050 counts one pixel with largest 0x20, that is 32.
            for (int shift : {0, 8, 16, 24})
                difference.largest =
                    std::max(difference.largest, std::abs(int((p >> shift) & 0xFF) -
                                                          int((q >> shift) & 0xFF)));
        }
    }
    return difference;
}

} // namespace

TEST(BandedScrollBarStyle, DrawsTheScrollBarsOfTheApplicationsStyle)
{
    TBandedScrollBarStyle banded;
    struct Case
    {
        Qt::Orientation orientation;
        QSize size;
        int value;
        int pixelsAtMost;
    };
    // Bars many bands long, the slider at either end, in the middle and across a band's edge.
    const Case cases[] = {
        {Qt::Vertical, QSize(16, 775), 0, 0},       {Qt::Vertical, QSize(16, 775), 500000, 0},
        {Qt::Vertical, QSize(16, 775), 1000000, 0}, {Qt::Vertical, QSize(16, 50), 300000, 0},
        {Qt::Horizontal, QSize(1264, 16), 0, 4},    {Qt::Horizontal, QSize(1264, 16), 500000, 4},
        {Qt::Horizontal, QSize(1264, 16), 1000000, 4},
    };
    for (const Case &c : cases) {
        QScrollBar bar(c.orientation);
        // With a range of 0 to 1000000, the values 0, 500000 and 1000000 put the slider at the
        // start, the middle and the end.
        bar.setRange(0, 1000000);
        bar.setValue(c.value);
        bar.resize(c.size);
        const QImage plain = Rendered(bar);
        bar.setStyle(&banded);
        const QImage bands = Rendered(bar);
        const Difference difference = Compare(plain, bands);
        EXPECT_LE(difference.pixels, c.pixelsAtMost) << c.size.width() << "x" << c.size.height()
                                                     << " at " << c.value;
        EXPECT_LE(difference.largest, 32);
        bar.setStyle(nullptr);
    }
}
