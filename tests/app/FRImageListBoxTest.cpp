/*
 * Tests TImageListBox, a list widget that draws a picture from a shared TImageList at the left of
 * an item. Each item's picture is an index into that list, kept in a vector of entries beside the
 * items, where -1 means no picture. SolidImages makes lists of single-colour squares so a painted
 * pixel shows which picture was drawn, and the fixture holds four items over three pictures.
 */
#include "app/FRImageListBox.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A list of solid pictures, one colour each.
std::shared_ptr<const TImageList> SolidImages(std::vector<QColor> colours, int size = 10)
{
    auto list = std::make_shared<TImageList>(size, size);
    for (const QColor &colour : colours) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        list->Add(image);
    }
    return list;
}

std::vector<int> Images(const TImageListBox &box)
{
    // Copies the entries so they compare as a std::vector.
    return std::vector<int>(box.ItemImages().begin(), box.ItemImages().end());
}

class ImageListBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"EDAD", "SEXO", "FECHA", "NOTAS"})
            box.addItem(QString::fromLatin1(name));
        box.SetImageList(SolidImages({Qt::red, Qt::green, Qt::blue}));
    }

    TImageListBox box;
};

TEST(ImageListBox, StartsWhiteWithoutImagesAndWithTheFontsHeight)
{
    TImageListBox box;
    EXPECT_EQ(box.size(), QSize(120, 300));
    EXPECT_EQ(box.palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(box.ImageList(), nullptr);
    EXPECT_EQ(box.ImageWidth(), 0);
    EXPECT_EQ(box.ImageRowHeight(), 0);
    EXPECT_EQ(box.ItemImages().Count(), 0);
    // With no pictures, a row is exactly as tall as the font.
    EXPECT_EQ(box.ItemHeight(), QFontMetrics(box.font()).height());
}

TEST(ImageListBox, WithoutAnImageListItemImagesAreIgnored)
{
    TImageListBox box;
    box.addItem(QStringLiteral("A"));
    // With no image list, the call adds no entry and the item reports -1.
    box.SetItemImage(0, 0);
    EXPECT_EQ(box.ItemImages().Count(), 0);
    EXPECT_EQ(box.ItemImage(0), -1);
}

TEST_F(ImageListBoxTest, SettingAListGivesEveryItemNoPictureAndTheListsSizes)
{
    EXPECT_EQ(box.ImageWidth(), 10);
    // A row is one pixel taller than the pictures, so 10 gives 11.
    EXPECT_EQ(box.ImageRowHeight(), 11);
    EXPECT_EQ(Images(box), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(ImageListBoxTest, ImagesOutOfRangeAndItemsOutOfRangeAreIgnored)
{
    struct Case
    {
        int item;
        int image;
        std::vector<int> expected;
    };
    // The cases run in order on the same box, so each expected vector includes every earlier
    // change. An image or item index out of range leaves the entries unchanged, and -1 clears one.
    const std::vector<Case> cases = {
        {1, 2, {-1, 2, -1, -1}},  // the last picture
        {1, 3, {-1, 2, -1, -1}},  // index equal to the image count
        {1, -2, {-1, 2, -1, -1}}, // below -1
        {4, 0, {-1, 2, -1, -1}},  // item equal to the item count
        {-1, 0, {-1, 2, -1, -1}}, // negative item
        {1, -1, {-1, -1, -1, -1}}, // -1 clears the picture
        {3, 0, {-1, -1, -1, 0}},
    };
    for (const Case &c : cases) {
        box.SetItemImage(c.item, c.image);
        EXPECT_EQ(Images(box), c.expected) << c.item << " " << c.image;
    }
}

TEST_F(ImageListBoxTest, ItemsAddedAfterTheListArePaddedWithNoPicture)
{
    box.addItem(QStringLiteral("P1"));
    box.addItem(QStringLiteral("P2"));
    // Setting item 5 pads the entry for item 4 with -1.
    box.SetItemImage(5, 1);
    EXPECT_EQ(Images(box), (std::vector<int>{-1, -1, -1, -1, -1, 1}));
    EXPECT_EQ(box.ItemImage(4), -1);
}

TEST_F(ImageListBoxTest, DeletingAnEntryMovesTheLaterOnesUpAndABadIndexDoesNothing)
{
    box.SetItemImage(0, 0);
    box.SetItemImage(1, 1);
    box.SetItemImage(2, 2);
    // Removing entry 1 turns {0, 1, 2, -1} into {0, 2, -1}; afterwards 3, now equal to the count,
    // and -1 change nothing.
    box.DeleteItemImage(1);
    EXPECT_EQ(Images(box), (std::vector<int>{0, 2, -1}));
    box.DeleteItemImage(3);
    box.DeleteItemImage(-1);
    EXPECT_EQ(Images(box), (std::vector<int>{0, 2, -1}));
}

TEST_F(ImageListBoxTest, SettingTheSameListAgainKeepsTheItemImagesAndANewListClearsThem)
{
    box.SetItemImage(2, 1);
    const std::shared_ptr<const TImageList> same = SolidImages({Qt::red});
    // Setting the same pointer again keeps the entries, whereas a new list with identical pictures
    // resets them.
    box.SetImageList(same);
    box.SetItemImage(2, 0);
    box.SetImageList(same);
    EXPECT_EQ(Images(box), (std::vector<int>{-1, -1, 0, -1}));
    box.SetImageList(SolidImages({Qt::red}));
    EXPECT_EQ(Images(box), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(ImageListBoxTest, RowsTakeTheTallerOfTheImagesAndTheFont)
{
    box.SetImageList(SolidImages({Qt::red}, 40));
    // 40-pixel pictures give rows of 41.
    EXPECT_EQ(box.ItemHeight(), 41);
    EXPECT_EQ(box.visualItemRect(box.item(1)).height(), 41);

    box.SetImageList(SolidImages({Qt::red}, 4));
    QFont tall = box.font();
    tall.setPixelSize(30);
    box.setFont(tall);
    const int fontHeight = QFontMetrics(tall).height();
    ASSERT_GT(fontHeight, 5);
    // When the font is taller than the pictures, a row takes the font's height without the extra
    // pixel.
    EXPECT_EQ(box.ItemHeight(), fontHeight);
    EXPECT_EQ(box.visualItemRect(box.item(1)).height(), fontHeight);
}

TEST_F(ImageListBoxTest, DrawsAnItemsPictureAtItsLeftAndTopAndNothingForItemsWithout)
{
    box.SetItemImage(0, 2);
    box.resize(200, 200);
    const QImage shot = box.grab().toImage();
    const QPoint first = box.viewport()->mapTo(&box, box.visualItemRect(box.item(0)).topLeft());
    const QPoint second = box.viewport()->mapTo(&box, box.visualItemRect(box.item(1)).topLeft());
    // The grab is scaled by the device pixel ratio, so widget points are scaled before reading a
    // pixel.
    const qreal ratio = shot.devicePixelRatio();
    auto pixel = [&](QPoint p) { return QColor(shot.pixel((QPointF(p) * ratio).toPoint())); };
    // The point (5, 5) falls inside the 10-pixel picture: item 0 shows picture 2, blue, while item
    // 1 shows the white background.
    EXPECT_EQ(pixel(first + QPoint(5, 5)), QColor(Qt::blue));
    EXPECT_EQ(pixel(second + QPoint(5, 5)), QColor(Qt::white));
}

TEST_F(ImageListBoxTest, ASelectionChangeSignalsChange)
{
    QSignalSpy spy(&box, &TImageListBox::Change);
    // Multi-selection lets setSelected change the selection, which signals Change once.
    box.setSelectionMode(QAbstractItemView::MultiSelection);
    box.item(2)->setSelected(true);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
