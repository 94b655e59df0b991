/*
 * Tests the value dictionaries, which give each distinct integer or double a one-byte code in
 * order of first appearance. They keep a sorted index of those codes for lookup, and they save and
 * load themselves as a size-prefixed record. The missing-value sentinel doubles are pinned byte
 * for byte, so the writer's output matches the stored form. Loading is checked for the exact
 * stream position it leaves, for skipping when data is not wanted, for a stored index that is out
 * of order, and for refusing damaged input with EVariableReadError.
 */
#include "model/kinds/ListaGeneral.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Copies the index, the list of codes ordered by their values, so that tests can compare it with a
// vector.
std::vector<std::uint8_t> IndexOf(const TListaEnteros &list)
{
    return list.Index();
}

} // namespace

TEST(MissingValues, SentinelDoublesAreBitIdenticalToTheStoredOnes)
{
    const std::pair<double, const char *> cases[] = {
        {RealEmptyValue, "1566bacd1bbaedff"},   {RealNsValue, "36ad4e99ade7edff"},
        {RealNcValue, "56f4e2643f15eeff"},      {RealFilteredValue, "763b7730d142eeff"},
        {RealSpecialLimit, "d5d79136f85eedff"},
    };
    // Each sentinel's written bytes must match the stored form exactly, so stored sentinels and
    // newly written ones compare equal bit for bit.
    for (auto [value, hex] : cases) {
        ByteWriter writer;
        writer.writeDouble(value);
        EXPECT_EQ(writer.data().toHex(), QByteArray(hex));
    }
    // The sentinels are also pinned to their decimal literals, all of which lie near the negative
    // end of the double range.
    EXPECT_EQ(RealEmptyValue, -1.67e308);
    EXPECT_EQ(RealNsValue, -1.68e308);
    EXPECT_EQ(RealNcValue, -1.69e308);
    EXPECT_EQ(RealFilteredValue, -1.7e308);
}

TEST(ValueDictionary, CodesFollowFirstAppearanceAndTheIndexSortsThem)
{
    TListaEnteros list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(list.Add(9), 2);
    // A repeated value returns its existing code and does not grow the dictionary.
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(list.Count(), 3);
    // The index lists codes by ascending value: 3 has code 1, 5 has code 0 and 9 has code 2, which
    // gives {1, 0, 2}.
    EXPECT_EQ(IndexOf(list), (std::vector<std::uint8_t>{1, 0, 2}));
    EXPECT_EQ(list.Get(0), 5);
    EXPECT_EQ(list.Get(1), 3);
    EXPECT_EQ(list.Get(2), 9);
}

TEST(ValueDictionary, FindGivesTheLowerBoundPosition)
{
    TListaEnteros list;
    for (int v : {10, 30, 20})
        list.Add(v);
    // In sorted order the values are 10, 20 and 30. Find returns the position of the first value
    // not below the input, so 15 gives 1, and 99 gives 3, one past the end, with found false.
    const std::tuple<int, int, bool> cases[] = {{5, 0, false}, {10, 0, true},  {15, 1, false},
                                                {20, 1, true}, {25, 2, false}, {30, 2, true},
                                                {99, 3, false}};
    for (auto [value, position, found] : cases) {
        // Starting from the opposite flag proves that Find writes found in every case.
        bool wasFound = !found;
        EXPECT_EQ(list.Find(value, wasFound), position) << value;
        EXPECT_EQ(wasFound, found) << value;
    }
}

TEST(ValueDictionary, DoublesWithinAMillionthShareTheFirstValuesCode)
{
    TListaDobles list;
    EXPECT_EQ(list.Add(1.0), 0);
    // 1.0000005 lies within a millionth of 1.0, so it reuses code 0 and the stored value stays
    // 1.0; 1.000002 is 2e-6 away and gets a new code.
    EXPECT_EQ(list.Add(1.0000005), 0);
    EXPECT_EQ(list.Get(0), 1.0);
    EXPECT_EQ(list.Add(1.000002), 1);
}

TEST(ValueDictionary, AnUnknownCodeReadsAsTheEmptyValue)
{
    TListaEnteros integers;
    // Codes past the end, or negative ones, read as -2 for integers and as RealEmptyValue for
    // doubles; an empty dictionary has no valid code at all.
    EXPECT_EQ(integers.Get(0), -2);
    integers.Add(4);
    EXPECT_EQ(integers.Get(1), -2);
    EXPECT_EQ(integers.Get(-1), -2);
    TListaDobles doubles;
    EXPECT_EQ(doubles.Get(3), RealEmptyValue);
}

TEST(ValueDictionary, PersistedFormGoldenBytes)
{
    TListaEnteros empty;
    ByteWriter emptyWriter;
    empty.SaveToStream(emptyWriter, true);
    // An empty dictionary writes only the size field.
    EXPECT_EQ(emptyWriter.data(), Hex("00000000"));

    TListaEnteros list;
    list.Add(5);
    list.Add(3);
    ByteWriter withData;
    list.SaveToStream(withData, true);
    // The record is the size field, then the values in code order, then a count byte, then the
    // index bytes; these are the same parts that the damaged cases below cut short.
    EXPECT_EQ(withData.data(), Hex("08000000"
                                   "05000000"
                                   "03000000"
                                   "02"
                                   "0100"));
    ByteWriter withoutData;
    // With the data flag false, the entries are left out and the output equals the empty
    // dictionary's.
    list.SaveToStream(withoutData, false);
    EXPECT_EQ(withoutData.data(), Hex("00000000"));

    TListaDobles doubles;
    doubles.Add(-1.5);
    ByteWriter doubleWriter;
    doubles.SaveToStream(doubleWriter, true);
    EXPECT_EQ(doubleWriter.data(), Hex("08000000"
                                       "000000000000f8bf"
                                       "01"
                                       "00"));
}

TEST(ValueDictionary, LoadsWhatItSavedAndKeepsAddingCodes)
{
    TListaEnteros list;
    for (int v : {7, -2, 100, 7})
        list.Add(v);
    ByteWriter writer;
    list.SaveToStream(writer, true);
    // A trailing byte checks that loading stops exactly at the end of the dictionary.
    writer.writeUInt8(0xAB); // what follows the dictionary in a record

    ByteReader reader(writer.data());
    TListaEnteros loaded;
    // The preloaded 55 must be replaced, because the loaded values have to equal the saved ones.
    loaded.Add(55);
    loaded.LoadFromStream(reader, true);
    EXPECT_EQ(loaded.Values(), list.Values());
    EXPECT_EQ(loaded.Index(), list.Index());
    std::uint8_t next = 0;
    ASSERT_TRUE(reader.readUInt8(next));
    EXPECT_EQ(next, 0xAB);
    // 100 already has code 2 from the load; 8 is new and takes the next code, 3.
    EXPECT_EQ(loaded.Add(100), 2);
    EXPECT_EQ(loaded.Add(8), 3);
}

TEST(ValueDictionary, LoadingWithoutDataSkipsTheEntries)
{
    ByteReader reader(Hex("08000000"
                          "05000000"
                          "03000000"
                          "02"
                          "0100"
                          "ee"));
    TListaEnteros list;
    list.Add(1);
    // Without data the dictionary is emptied rather than keeping the earlier 1, and its entries
    // are read past, so the next byte is the trailing one.
    list.LoadFromStream(reader, false);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ValueCount(), 0);
    std::uint8_t next = 0;
    ASSERT_TRUE(reader.readUInt8(next));
    EXPECT_EQ(next, 0xEE);
}

TEST(ValueDictionary, AnUnorderedIndexStillGivesEveryCodesValue)
{
    // Values 5, 3, 9 with an index that is not in ascending order.
    ByteReader reader(Hex("0c000000"
                          "05000000"
                          "03000000"
                          "09000000"
                          "03"
                          "020100"));
    TListaEnteros list;
    // Each code still maps to its value by position, whatever order the index is in.
    list.LoadFromStream(reader, true);
    EXPECT_EQ(list.Get(0), 5);
    EXPECT_EQ(list.Get(1), 3);
    EXPECT_EQ(list.Get(2), 9);
    // The search may miss an equal entry; a duplicate then only takes a further code.
    const std::uint8_t code = list.Add(3);
    EXPECT_EQ(list.Get(code), 3);
}

TEST(ValueDictionary, DamagedFormsAreRefused)
{
    const char *cases[] = {
        "",     // no size
        "0800", // short size
        "08000000"
        "05000000", // values cut short
        "08000000"
        "05000000"
        "03000000", // no count byte
        "08000000"
        "05000000"
        "03000000"
        "02"
        "01", // index cut short
        "07000000"
        "05000000"
        "030000"
        "02"
        "0100",     // not a whole number of values
        "fcffffff", // negative size
        "00040000", // more than 255 values
    };
    for (const char *hex : cases) {
        ByteReader reader(Hex(hex));
        TListaEnteros list;
        // Every truncated, misaligned, negative or oversized form must throw, rather than yield a
        // partial dictionary; the last case fails because codes must fit in one byte.
        EXPECT_THROW(list.LoadFromStream(reader, true), EVariableReadError) << hex;
    }
}
