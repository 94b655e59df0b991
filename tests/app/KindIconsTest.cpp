/*
 * Checks the kind icon helpers against each other: the shared image list must hold one square
 * picture per kind, each KindPixmap must equal the list entry at KindImageIndex, and no two kinds
 * may draw the same image. KindImageIndex is also checked on raw kind bytes with the top bit set
 * or out of range.
 */
#include "app/KindIcons.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(KindIcons, EveryKindHasItsOwnPictureOfTheListsSize)
{
    const std::shared_ptr<const TImageList> list = KindImageList();
    ASSERT_EQ(list->Count(), KindIconCount);
    EXPECT_EQ(list->Width(), KindIconSize);
    EXPECT_EQ(list->Height(), KindIconSize);
    for (int kind = 0; kind < KindIconCount; ++kind) {
        const QImage image = KindPixmap(static_cast<std::uint8_t>(kind)).toImage();
        EXPECT_EQ(image.size(), QSize(KindIconSize, KindIconSize));
        EXPECT_EQ(list->Image(KindImageIndex(static_cast<std::uint8_t>(kind))).toImage(),
                  image);
        // Compares only against lower kinds, so each pair is checked exactly once.
        for (int other = 0; other < kind; ++other)
            EXPECT_NE(KindPixmap(static_cast<std::uint8_t>(other)).toImage(), image)
                << kind << " looks like " << other;
    }
}

TEST(KindIcons, TheTopBitIsIgnoredAndUnknownKindsGetTheUndefinedPicture)
{
    // 0x80 | 5 is 133; with the top bit dropped it is 5, so it keeps its own picture. 17 and 0x7F
    // name no kind and fall back to index 0, the undefined picture, as does 200 below.
    EXPECT_EQ(KindImageIndex(0x80 | 5), 5);
    EXPECT_EQ(KindImageIndex(17), 0);
    EXPECT_EQ(KindImageIndex(0x7F), 0);
    EXPECT_EQ(KindPixmap(200).toImage(), KindPixmap(0).toImage());
    EXPECT_FALSE(KindIcon(3).isNull());
}

} // namespace
