/*
 * Checks the translation between variable kinds and the kind numbers stored in files, the
 * tolerance of FloatEquals, and where TTipo::IsFiniteValue draws the line on magnitude.
 */
#include "model/support/Globals.h"
#include "model/kinds/Tipo.h"

#include <gtest/gtest.h>

// Several kinds share one file kind, so the two tables are not inverses: 3 and 10 both write 3,
// while file kinds 3, 11, 12 and 13 all read back as 3. Unlisted values give 0. 129 gives what 1
// gives, and 138 gives what 10 gives.
TEST(Globals, KindMapsFollowTheOldFileTable)
{
    const std::pair<int, int> toFile[] = {{1, 1},  {2, 2},  {3, 3},   {10, 3}, {4, 4},  {9, 4},
                                          {5, 5},  {6, 6},  {11, 6},  {7, 7},  {15, 7}, {8, 10},
                                          {13, 8}, {14, 9}, {16, 14}, {0, 0},  {12, 0}, {129, 1}};
    for (auto [kind, file] : toFile)
        EXPECT_EQ(VarTypeToFileType(std::uint8_t(kind)), file) << "kind " << kind;

    const std::pair<int, int> fromFile[] = {{1, 1},  {2, 2},   {4, 4},  {5, 5},  {6, 6},  {7, 7},
                                            {3, 3},  {11, 3},  {12, 3}, {13, 3}, {8, 13}, {9, 14},
                                            {10, 8}, {14, 16}, {0, 0},  {15, 0}, {138, 8}};
    for (auto [file, kind] : fromFile)
        EXPECT_EQ(FileTypeToVarType(std::uint8_t(file)), kind) << "file kind " << file;
}

// 0.1 + 0.2 misses 0.3 by rounding but still counts as equal. A gap just over one millionth does
// not, and a huge negative value equals itself.
TEST(Globals, FloatEqualsUsesAStrictMillionthTolerance)
{
    EXPECT_TRUE(FloatEquals(0.1 + 0.2, 0.3));
    EXPECT_FALSE(FloatEquals(1.0, 1.0 + 1e-6 + 1e-12));
    EXPECT_TRUE(FloatEquals(-1.68e308, -1.68e308));
}

// ±1e300 are refused while ±9.99e299 pass, so the bounds themselves lie outside the finite range.
TEST(Tipo, FiniteValueExcludesTheOpenBounds)
{
    EXPECT_FALSE(TTipo::IsFiniteValue(1e300));
    EXPECT_FALSE(TTipo::IsFiniteValue(-1e300));
    EXPECT_TRUE(TTipo::IsFiniteValue(0));
    EXPECT_TRUE(TTipo::IsFiniteValue(9.99e299));
    EXPECT_TRUE(TTipo::IsFiniteValue(-9.99e299));
}
