#pragma once

// Scroll bars drawn a band at a time, for the views that repaint them on every scroll step.

#include <QProxyStyle>

// The application's style, but a scroll bar is drawn in bands of a few dozen pixels along its
// length, each into a small image put in its place. Qt spreads a fill of many spans over its
// thread pool (a line along a long bar is one span per pixel), and waking the pool for the few
// thin lines of a scroll bar costs more than drawing them; on a busy machine a paint then waits
// for pool threads to get a processor. The bands give the same picture: the same pixels for a
// vertical bar, a shade on a few antialiased corners of a horizontal bar's slider.
class TBandedScrollBarStyle : public QProxyStyle
{
public:
    // Qt spreads fills of 96 spans or more; a band stays below that.
    static constexpr int BandLength = 64;

    TBandedScrollBarStyle() = default;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};
