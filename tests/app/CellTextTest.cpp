/*
 * Checks DrawCellText, MaxLineWidth and ColorFromBgr by painting into an image and comparing its
 * pixels. Canvas prepares an image and a painter set up the way DrawCellText expects, Draw paints
 * one cell with it, and Ink finds where text landed by looking for pixels that are not the cell
 * colour. Some tests build the expected picture themselves with QPainter and ask for exact
 * equality, which is why the font draws without antialiasing.
 */
#include "app/CellText.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The brush colour DrawCellText fills the cell with, and the colour the canvas starts in; they
// must differ so that both the fill test and Ink can tell the cell from its surroundings.
const QColor kCell(0x20, 0x40, 0xA0);
const QColor kBackground(0x10, 0x10, 0x10);

QFont TestFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    // Whole pixels only, so that colours can be compared exactly.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A canvas of 200 x 60 pixels with the test font, black ink and the cell colour as brush.
struct Canvas
{
    // RGB32 has no alpha, so pixelColor gives opaque colours that compare exactly against kCell,
    // kBackground, white and grey.
    QImage image{200, 60, QImage::Format_RGB32};
    // Optional so that Done can destroy the painter, which ends painting before the image is
    // returned.
    std::optional<QPainter> painter;

    Canvas()
    {
        image.fill(kBackground);
        painter.emplace(&image);
        painter->setFont(TestFont());
        painter->setPen(Qt::black);
        // The brush has kCell as its colour but NoBrush as its style, and the fill test still
        // expects the cell in kCell, so DrawCellText fills with the brush's colour whatever its
        // style.
        painter->setBrush(QBrush(kCell, Qt::NoBrush));
    }
    QImage Done()
    {
        painter.reset();
        return image;
    }
};

// Bounding box of the pixels of another colour than the cell inside it.
QRect Ink(const QImage &image, const QRect &cell)
{
    // Starts as a null rect; QRect::united with a null rect yields the other one, so the first ink
    // pixel becomes the box, and a cell with no ink returns null.
    QRect box;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // Anything but the fill colour counts as ink, including background showing through
            // where the fill was skipped.
            if (image.pixelColor(x, y) != kCell)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// Alignment 0, 1 and 2 are left, centre and right, as the alignment test shows.
QImage Draw(const QString &text, const QRect &cell, int alignment, bool embossed = false)
{
    Canvas canvas;
    DrawCellText(text, *canvas.painter, cell, alignment, embossed);
    return canvas.Done();
}

} // namespace

// Lines are split at CR and the widest one counts: "a\rlínea larga\rb" measures as "línea larga",
// a trailing CR adds only an empty line of width 0, and "&" is measured as a character, not a
// mnemonic.
TEST(CellText, MaxLineWidthMeasuresTheWidestLineBetweenCRs)
{
    Canvas canvas;
    const QFontMetrics metrics = canvas.painter->fontMetrics();
    EXPECT_EQ(MaxLineWidth(QString(), *canvas.painter), 0);
    EXPECT_EQ(MaxLineWidth(QStringLiteral("abc"), *canvas.painter),
              metrics.horizontalAdvance(QStringLiteral("abc")));
    EXPECT_EQ(MaxLineWidth(QStringLiteral("a\rlínea larga\rb"), *canvas.painter),
              metrics.horizontalAdvance(QStringLiteral("línea larga")));
    EXPECT_EQ(MaxLineWidth(QStringLiteral("a&b\r"), *canvas.painter),
              metrics.horizontalAdvance(QStringLiteral("a&b")));
}

// The cell (10, 5, 100, 30) covers x 10..109 and y 5..34 inclusive, so each probe either lies on a
// corner or one pixel past an edge.
TEST(CellText, TheCellIsFilledWithTheBrushAndNothingOutsideIsTouched)
{
    const QRect cell(10, 5, 100, 30);
    const QImage image = Draw(QString(), cell, 0);
    EXPECT_EQ(image.pixelColor(10, 5), kCell);
    EXPECT_EQ(image.pixelColor(109, 34), kCell);
    EXPECT_EQ(image.pixelColor(9, 5), kBackground);
    EXPECT_EQ(image.pixelColor(110, 34), kBackground);
    EXPECT_EQ(image.pixelColor(10, 35), kBackground);
    EXPECT_TRUE(Ink(image, cell).isNull());
}

// In a cell running from x 10 to x 129, left text starts 2 to 4 pixels inside, right text ends 3
// to 6 pixels short of x 130, and centred text has its middle within 3 pixels of x 70.
TEST(CellText, AlignmentPlacesTheTextInTheCell)
{
    const QRect cell(10, 5, 120, 30);
    const QRect left = Ink(Draw(QStringLiteral("Hola"), cell, 0), cell);
    const QRect centre = Ink(Draw(QStringLiteral("Hola"), cell, 1), cell);
    const QRect right = Ink(Draw(QStringLiteral("Hola"), cell, 2), cell);
    ASSERT_FALSE(left.isNull());
    EXPECT_GE(left.left(), 12);
    EXPECT_LE(left.left(), 14);
    EXPECT_LE(right.right(), 10 + 120 - 3);
    EXPECT_GE(right.right(), 10 + 120 - 6);
    EXPECT_NEAR((centre.left() + centre.right()) / 2.0, 10 + 60, 3);
    // Vertically centred: the ink's middle near the cell's.
    EXPECT_NEAR((left.top() + left.bottom()) / 2.0, 5 + 15, 4);
}

// Twelve W's do not fit in 40 pixels, so every alignment must give the very same image as left.
TEST(CellText, TextWiderThanTheCellIsDrawnLeftAlignedWhateverWasAsked)
{
    const QRect cell(10, 5, 40, 30);
    const QString wide = QStringLiteral("WWWWWWWWWWWW");
    const QImage left = Draw(wide, cell, 0);
    EXPECT_EQ(Draw(wide, cell, 1), left);
    EXPECT_EQ(Draw(wide, cell, 2), left);
    EXPECT_GE(Ink(left, cell).left(), 12);
    // Clipped 2 pixels short of the cell's right edge.
    EXPECT_LE(Ink(left, cell).right(), 10 + 40 - 3);
}

// The expected picture sets the line's top at the cell's middle less half a line height and its
// baseline one ascent below, 2 pixels from the left; drawText with a point treats "&" as plain
// text, so equality means DrawCellText does too.
TEST(CellText, AmpersandIsDrawnAsItIs)
{
    const QRect cell(0, 0, 200, 60);
    const QString text = QStringLiteral("a&b && c");
    Canvas expected;
    expected.painter->fillRect(cell, kCell);
    const QFontMetrics metrics = expected.painter->fontMetrics();
    const int y = 30 - metrics.height() / 2;
    expected.painter->drawText(QPoint(2, y + metrics.ascent()), text);
    EXPECT_EQ(Draw(text, cell, 0), expected.Done());
}

// Line spacing is the font's height: three lines reach exactly two line heights lower than one,
// with the same width.
TEST(CellText, LinesBreakAtCRAndATallTextStartsBelowTheTop)
{
    const QRect cell(0, 10, 200, 14);
    const QImage one = Draw(QStringLiteral("Xy"), QRect(0, 0, 200, 60), 0);
    const QImage three = Draw(QStringLiteral("Xy\rXy\rXy"), QRect(0, 0, 200, 60), 0);
    const QRect oneInk = Ink(one, QRect(0, 0, 200, 60));
    const QRect threeInk = Ink(three, QRect(0, 0, 200, 60));
    const int lineHeight = QFontMetrics(TestFont()).height();
    EXPECT_EQ(threeInk.width(), oneInk.width());
    EXPECT_EQ(threeInk.height(), oneInk.height() + 2 * lineHeight);

    // In a cell too short for its lines the text starts one pixel below the cell's top.
    const QImage tall = Draw(QStringLiteral("Xy\rXy\rXy"), cell, 0);
    Canvas expected;
    expected.painter->fillRect(cell, kCell);
    // The text is clipped 2 pixels in from each side and to rows 11..23, one below the cell's top;
    // the expected picture draws only the first line, so the later ones must fall wholly outside
    // that clip.
    expected.painter->setClipRect(QRect(QPoint(2, 11), QPoint(197, 23)));
    expected.painter->drawText(QPoint(2, 11 + QFontMetrics(TestFont()).ascent()),
                               QStringLiteral("Xy"));
    EXPECT_EQ(tall, expected.Done());
}

// After drawing embossed text the painter's pen is left grey, and the picture holds both pure
// white and grey pixels.
TEST(CellText, EmbossedTextIsAWhiteCopyBelowRightOfAGreyOneAndLeavesTheFontGrey)
{
    const QRect cell(0, 0, 120, 30);
    Canvas canvas;
    DrawCellText(QStringLiteral("Hola"), *canvas.painter, cell, 0, true);
    EXPECT_EQ(canvas.painter->pen().color(), QColor(0x80, 0x80, 0x80));
    const QImage image = canvas.Done();
    int white = 0;
    int grey = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            white += image.pixelColor(x, y) == QColor(Qt::white);
            grey += image.pixelColor(x, y) == QColor(0x80, 0x80, 0x80);
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(grey, 0);
    // The white copy reaches one pixel further right and down than the grey one.
    QRect whiteBox;
    QRect greyBox;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (image.pixelColor(x, y) == QColor(Qt::white))
                whiteBox = whiteBox.united(QRect(x, y, 1, 1));
            if (image.pixelColor(x, y) == QColor(0x80, 0x80, 0x80))
                greyBox = greyBox.united(QRect(x, y, 1, 1));
        }
    }
    EXPECT_EQ(whiteBox.right(), greyBox.right() + 1);
    EXPECT_EQ(whiteBox.bottom(), greyBox.bottom() + 1);
}

// The integer's low byte is red, the next green and the third blue: 0x00C0FFEE gives red 0xEE,
// green 0xFF, blue 0xC0.
TEST(CellText, IntegerColoursAreInBlueGreenRedOrder)
{
    EXPECT_EQ(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromBgr(0x808080), QColor(128, 128, 128));
    EXPECT_EQ(ColorFromBgr(0x00C0FFEE), QColor(0xEE, 0xFF, 0xC0));
}
