/*
 * Tests TIntegerColumn and TRealColumn, which hold one value per record either through a
 * dictionary of distinct values (compact) or raw. Writing past the end pads with the column's
 * empty value, reads outside the column give that value, and record operations ignore indexes
 * beyond it. The 255th distinct value turns the column raw for good, even after Clear. Save writes
 * a count and then the data; the caller reads the count and passes it, with the compact flag, to
 * Load or Skip. A short read fails with the message the caller gave.
 */
#include "model/kinds/DictionaryColumn.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

namespace {

// Copies every record's value out so a whole column can be compared in one assertion.
std::vector<std::int32_t> Values(const TIntegerColumn &column)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < column.Count(); ++i)
        values.push_back(column.Get(i));
    return values;
}

TEST(DictionaryColumn, StoringPastTheEndPadsWithTheEmptyValueAndOutsideReadsEmpty)
{
    TIntegerColumn column(-2);
    column.Set(3, 7);
    column.Set(-1, 9);
    EXPECT_EQ(Values(column), (std::vector<std::int32_t>{-2, -2, -2, 7}));
    EXPECT_EQ(column.Get(4), -2);
    EXPECT_EQ(column.Get(-1), -2);
    // Only -2 and 7 were stored, so the dictionary holds two distinct values; the write at -1
    // added nothing.
    EXPECT_TRUE(column.Compact());
    EXPECT_EQ(column.Dictionary()->ValueCount(), 2);
}

TEST(DictionaryColumn, TheTwoHundredFiftyFifthDistinctValueTurnsTheColumnRawForGood)
{
    TIntegerColumn column(-2);
    // Values 0 to 253 make 254 distinct values, still compact; the next one, 254, is the 255th.
    for (int i = 0; i < 254; ++i)
        column.Set(i, i);
    ASSERT_TRUE(column.Compact());
    column.Set(254, 254);
    EXPECT_FALSE(column.Compact());
    EXPECT_EQ(column.Dictionary(), nullptr);
    // Raw storage takes four bytes per value, and every value written before the switch survives
    // it.
    EXPECT_EQ(column.ValueWidth(), 4);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(column.Get(i), i);
    column.Clear();
    EXPECT_FALSE(column.Compact());
    EXPECT_EQ(column.Count(), 0);
}

TEST(DictionaryColumn, RecordOperationsIgnoreRecordsOutsideTheColumn)
{
    TIntegerColumn column(-2);
    for (int i = 0; i < 5; ++i)
        column.Set(i, 10 + i);
    column.InsertEmpty(1);
    column.InsertEmpty(6); // past the end: nothing
    // The insert at 1 pushes 11 to 14 up one record and leaves the empty value in the gap.
    EXPECT_EQ(Values(column), (std::vector<std::int32_t>{10, -2, 11, 12, 13, 14}));
    EXPECT_TRUE(column.Exchange(0, 5));
    EXPECT_FALSE(column.Exchange(0, 6));
    column.Delete(9);
    column.Delete(4, 99); // cut to the last record
    EXPECT_EQ(Values(column), (std::vector<std::int32_t>{14, -2, 11, 12}));
    // A negative start is ignored, so only Delete(1) removes the empty value.
    column.Delete(-1, 2);
    column.Delete(1);
    EXPECT_EQ(Values(column), (std::vector<std::int32_t>{14, 11, 12}));
    column.Resize(-3);
    EXPECT_EQ(column.Count(), 0);
}

TEST(DictionaryColumn, CompactAndRawColumnsLoadBackWhatTheySaved)
{
    for (const int distinct : {3, 300}) {
        SCOPED_TRACE(distinct);
        TRealColumn column(RealEmptyValue);
        for (int i = 0; i < 400; ++i)
            column.Set(i, 0.5 * (i % distinct));
        vexaldrin::ByteWriter writer;
        column.Save(writer, true);
        const QByteArray bytes = writer.data();

        vexaldrin::ByteReader reader(bytes);
        std::int32_t count = 0;
        ASSERT_TRUE(reader.readInt32(count));
        EXPECT_EQ(count, 400);
        TRealColumn read(RealEmptyValue);
        // Load reads no header of its own; it relies on the flag and count given and must consume
        // exactly the bytes that remain.
        read.Load(reader, column.Compact(), count, "column");
        EXPECT_TRUE(reader.atEnd());
        // Three distinct values load as compact; 300 are past the dictionary's limit and load raw.
        EXPECT_EQ(read.Compact(), distinct < 255);
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(read.Get(i), column.Get(i));

        vexaldrin::ByteReader skipper(bytes);
        skipper.readInt32(count);
        TRealColumn::Skip(skipper, column.Compact(), count, "column");
        EXPECT_TRUE(skipper.atEnd());
    }
}

TEST(DictionaryColumn, AColumnCutShortInTheFileFailsWithTheCallersMessage)
{
    vexaldrin::ByteReader reader(QByteArray(10, '\0'));
    TIntegerColumn column(-2);
    try {
        column.Load(reader, false, 3, "integer variable: column");
        FAIL() << "no error";
    } catch (const EVariableReadError &error) {
        EXPECT_STREQ(error.what(), "integer variable: column");
    }
}

TEST(DictionaryColumn, SavedWithoutDataOnlyTheZeroCountIsWritten)
{
    TIntegerColumn column(-2);
    column.Set(0, 1);
    vexaldrin::ByteWriter writer;
    column.Save(writer, false);
    // With data off, only a four-byte count of zero is written, though the column holds a record.
    EXPECT_EQ(writer.data().toHex(), QByteArray("00000000"));
}

} // namespace
