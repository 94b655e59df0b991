/*
 * Checks DrawValueLabels by painting it into an image and comparing the result pixel for pixel
 * with DrawCellText drawing the expected words in the expected colour. The fixture adds a coded
 * variable SEXO with codes 1 and 2 and a variable EDAD with no codes. Draw always starts from a
 * black pen and the cell colour as brush, and reports the pen that is left behind. The tests check
 * the colour chosen for signs, labels and undefined values, that keepColour leaves the pen black,
 * and whether an unlabelled value shows raw text, only the fill or nothing.
 */
#include "app/ValueLabels.h"

#include "app/CellText.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The brush and background colours differ, so Count can tell a filled cell from untouched canvas.
// kRect spans x 10..189 and y 10..39, inside the 200×50 image.
const QColor kCell(0x20, 0x40, 0xA0);
const QColor kBackground(0x10, 0x10, 0x10);
const QRect kRect(10, 10, 180, 30);

class ValueLabelsDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateCurrentStudy();
        coded = StudyAddVariable(QStringLiteral("SEXO"), 1);
        // The label holds a '^', and the first colour case expects it drawn as "Hombre".
        CurrentStudy()->VariableAt(coded)->AddCode(QStringLiteral("Hom^bre"), QStringLiteral("1"));
        CurrentStudy()->VariableAt(coded)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
        bare = StudyAddVariable(QStringLiteral("EDAD"), 1);
    }
    void TearDown() override { StudyClear(); }

    // The tests work on the start study.
    TCurrentStudyScope m_current{StartStudy()};

    // Draws on a dark canvas with black ink and the cell colour as brush; gives the image and
    // the pen colour left behind.
    QImage Draw(int variable, const QString &text, bool keepColour, bool showRaw,
                bool showUndefined, QColor &penAfter)
    {
        // Draw and Expected use the same image size, font, pixel size and no antialiasing, so
        // equal images mean the same text in the same colour.
        QImage image(200, 50, QImage::Format_RGB32);
        image.fill(kBackground);
        {
            QPainter painter(&image);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(12);
            font.setStyleStrategy(QFont::NoAntialias);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setBrush(kCell);
            DrawValueLabels(StudyVariableAt(variable), text, painter, keepColour, showRaw,
                            showUndefined, kRect);
            // Read while the painter still exists: the painter's scope ends the painting before
            // the image is returned.
            penAfter = painter.pen().color();
        }
        return image;
    }

    // How many pixels of the cell have the colour.
    static int Count(const QImage &image, const QColor &color)
    {
        int n = 0;
        // Both bounds are inclusive, and QRect::bottom() is top + height − 1, so a full cell
        // counts 180 × 30 = 5400 pixels.
        for (int y = kRect.top(); y <= kRect.bottom(); ++y) {
            for (int x = kRect.left(); x <= kRect.right(); ++x)
                n += image.pixelColor(x, y) == color ? 1 : 0;
        }
        return n;
    }

    // The same text drawn by the cell routine in the colour.
    static QImage Expected(const QString &text, const QColor &color)
    {
        QImage image(200, 50, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.setPen(color);
        painter.setBrush(kCell);
        DrawCellText(text, painter, kRect, 0, false);
        // Ends the painting before the image is copied out.
        painter.end();
        return image;
    }

    int coded = -1;
    int bare = -1;
};

} // namespace

TEST_F(ValueLabelsDrawing, LabelsAndSignsAreDrawnInTheirColours)
{
    const QColor navy(0, 0, 0x80);
    const QColor green(0, 0x80, 0);
    const QColor maroon(0x80, 0, 0);
    struct Case
    {
        int variable;
        QString text;
        bool showUndefined;
        QString shown;
        QColor color;
    };
    // The signs &, + and - become words, a code becomes its label, and an undefined code 9 becomes
    // "No definido" in maroon only when showUndefined is set. The - case uses the uncoded
    // variable.
    const Case cases[] = {
        {coded, QStringLiteral("&"), false, QStringLiteral("NC"), navy},
        {coded, QStringLiteral("+"), false, QStringLiteral("NS"), navy},
        {bare, QStringLiteral("-"), false, QStringLiteral("Filtrado"), green},
        {coded, QStringLiteral("1"), false, QStringLiteral("Hombre"), navy},
        {coded, QStringLiteral("9"), true, QStringLiteral("No definido"), maroon},
    };
    for (const Case &c : cases) {
        QColor pen;
        const QImage image = Draw(c.variable, c.text, false, false, c.showUndefined, pen);
        EXPECT_EQ(pen, c.color) << c.text.toStdString();
        EXPECT_EQ(image, Expected(c.shown, c.color)) << c.text.toStdString();
    }
}

TEST_F(ValueLabelsDrawing, KeepColourLeavesThePenAlone)
{
    QColor pen;
    // With keepColour the label "Mujer" for code 2 is drawn in the black the pen already had.
    const QImage image = Draw(coded, QStringLiteral("2"), true, false, false, pen);
    EXPECT_EQ(pen, QColor(Qt::black));
    EXPECT_EQ(image, Expected(QStringLiteral("Mujer"), Qt::black));
}

TEST_F(ValueLabelsDrawing, UnlabelledValuesFillTheCellOrShowTheRawText)
{
    QColor pen;
    // Codes but none for the value: the raw text in the colour in use, or only the fill.
    EXPECT_EQ(Draw(coded, QStringLiteral("9"), false, true, false, pen),
              Expected(QStringLiteral("9"), Qt::black));
    EXPECT_EQ(pen, QColor(Qt::black));
    const QImage filled = Draw(coded, QStringLiteral("9"), false, false, false, pen);
    // Code 9 has no label and raw text is off, so all 5400 cell pixels take the brush colour.
    EXPECT_EQ(Count(filled, kCell), kRect.width() * kRect.height());

    // No codes: the raw text, or nothing at all.
    EXPECT_EQ(Draw(bare, QStringLiteral("33"), false, true, true, pen),
              Expected(QStringLiteral("33"), Qt::black));
    const QImage untouched = Draw(bare, QStringLiteral("33"), false, false, true, pen);
    // An uncoded variable with raw text off draws nothing, even with showUndefined set: all 5400
    // pixels keep the background.
    EXPECT_EQ(Count(untouched, kBackground), kRect.width() * kRect.height());
}
