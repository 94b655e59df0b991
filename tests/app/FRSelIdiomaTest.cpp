/*
 * Tests the language-choice dialog TFormSelIdioma and QtPictureDecoder. The dialog receives its
 * list of names from the caller, starts with no choice, and accepts only after one is chosen. The
 * decoder must accept only data of the picture kind it is told, and report its size.
 */
#include "app/FRSelIdioma.h"
#include "app/QtPictureDecoder.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FRSelIdioma, ShowsTheLanguagesWithNoneChosen)
{
    // The names are shown as given and in the given order. ChosenIndex is -1 until a choice is
    // made, and the dialog has a fixed size of 318 by 58.
    TFormSelIdioma dialog({QStringLiteral("Inglés"), QStringLiteral("Español(Defecto)")});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Seleccion de idioma"));
    EXPECT_EQ(dialog.Label1()->text(), QStringLiteral("Seleccione el idioma a cargar:"));
    EXPECT_EQ(dialog.btnAceptar()->text(), QStringLiteral("&Aceptar"));
    EXPECT_TRUE(dialog.btnAceptar()->isDefault());
    EXPECT_FALSE(dialog.cbIdiomas()->isEditable());
    ASSERT_EQ(dialog.cbIdiomas()->count(), 2);
    EXPECT_EQ(dialog.cbIdiomas()->itemText(1), QStringLiteral("Español(Defecto)"));
    EXPECT_EQ(dialog.ChosenIndex(), -1);
    EXPECT_EQ(dialog.size(), QSize(318, 58));
}

TEST(FRSelIdioma, AceptarClosesOnlyOnceALanguageIsChosen)
{
    TFormSelIdioma dialog({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    dialog.show();
    // With nothing chosen, Aceptar leaves the dialog open and not accepted. After choosing index
    // 2, it closes accepted and reports that index.
    QTest::mouseClick(dialog.btnAceptar(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.cbIdiomas()->setCurrentIndex(2);
    QTest::mouseClick(dialog.btnAceptar(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenIndex(), 2);
}

QByteArray Encoded(const QImage &image, const char *format)
{
    // Writes the image into an in-memory byte array in the named format.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(QtPictureDecoder, DecodesByTheKindAndRefusesOtherData)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QtPictureDecoder decoder;
    int width = 0;
    int height = 0;
    // The decoder reports 3 by 2 for a valid bitmap. It refuses the same bytes when told they are
    // JPEG, and it refuses a bitmap signature followed only by filler bytes.
    const QByteArray bitmap = Encoded(image, "BMP");
    EXPECT_TRUE(decoder.Decode(bitmap, vexaldrin::PictureKind::Bitmap, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_FALSE(decoder.Decode(bitmap, vexaldrin::PictureKind::Jpeg, width, height));
    EXPECT_FALSE(decoder.Decode(QByteArray("BM") + QByteArray(40, '\xff'),
                                vexaldrin::PictureKind::Bitmap, width, height));
    EXPECT_TRUE(decoder.Decode(Encoded(image, "JPEG"), vexaldrin::PictureKind::Jpeg, width,
                               height));
}

} // namespace
