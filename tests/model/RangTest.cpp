/*
 * Checks how a range list and its ranges behave: range texts are parsed into low and high bounds
 * and shown back, names are kept unique whatever their case, SetRange puts its bounds in order,
 * the binary stream form has a fixed layout and rejects cut-off input, and a categorical variable
 * carries its ranges through its saved definition. Each test builds its own list or variable, so
 * no state passes between tests.
 */
#include "model/rules/Rang.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableEntera.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

TEST(Ranges, RangeTextsGiveBoundsAndShowBack)
{
    // Each case holds the input text, whether it is accepted, the expected low and high bounds,
    // and the text shown back. An empty side becomes -1e300 or 1e300. A single number gives equal
    // bounds, shown as "7_7". Decimals take a comma, so "1.5" is refused. Reversed bounds, a lone
    // "_", trailing letters and a leading blank are also refused.
    const std::tuple<const char *, bool, double, double, const char *> cases[] = {
        {"18_30", true, 18, 30, "18_30"},
        {"_30", true, -1e300, 30, "_30"},
        {"65_", true, 65, 1e300, "65_"},
        {"7", true, 7, 7, "7_7"},
        {"-2,5_1,25", true, -2.5, 1.25, "-2,5_1,25"},
        {"30_18", false, 0, 0, ""},
        {"_", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        {"18_30x", false, 0, 0, ""},
        {"1.5", false, 0, 0, ""},
        {" 18", false, 0, 0, ""},
    };
    for (auto [text, accepted, low, high, shown] : cases) {
        TRangsList list;
        EXPECT_EQ(list.AddRange(QStringLiteral("R"), QString::fromUtf8(text)), accepted) << text;
        // Modified follows the result, so a refused text leaves the list unmarked as well as
        // empty.
        EXPECT_EQ(list.Modified, accepted) << text;
        if (!accepted) {
            EXPECT_EQ(list.Count(), 0) << text;
            continue;
        }
        const TRang *range = list.GetItem(0);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->Low(), low) << text;
        EXPECT_EQ(range->High(), high) << text;
        EXPECT_EQ(range->AsText(), QString::fromUtf8(shown)) << text;
    }
}

TEST(Ranges, NamesAreUniqueWhateverTheirCase)
{
    TRangsList list;
    EXPECT_TRUE(list.AddRange(QStringLiteral("Jovenes"), QStringLiteral("18_30")));
    // The text "1_2" is valid, so the refusal comes only from the name, which matches "Jovenes"
    // when case is ignored.
    EXPECT_FALSE(list.AddRange(QStringLiteral("JOVENES"), QStringLiteral("1_2")));
    EXPECT_EQ(list.IndexOf(QStringLiteral("jovenes")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Mayores")), -1);
    EXPECT_EQ(list.GetItem(1), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST(Ranges, SetRangeOrdersTheBounds)
{
    TRang range;
    // The bounds come in as 30 and 18 and are read back swapped.
    EXPECT_TRUE(range.SetRange(QStringLiteral("A"), 30, 18));
    EXPECT_EQ(range.Low(), 18);
    EXPECT_EQ(range.High(), 30);
    EXPECT_FALSE(range.Flag());
}

TEST(Ranges, StreamFormGoldenBytesAndDuplicateNamesOnLoad)
{
    TRangsList list;
    list.AddRange(QStringLiteral("A"), QStringLiteral("1_2"));
    ByteWriter writer;
    list.SaveToStream(writer);
    // The expected bytes are little-endian. They hold an int32 count of 1, an int32 name length of
    // 1, the byte 0x41 for "A", and then the doubles 1.0 and 2.0 as low and high.
    EXPECT_EQ(writer.data().toHex(), QByteArray("01000000"
                                                "01000000"
                                                "41"
                                                "000000000000f03f"
                                                "0000000000000040"));

    // Two ranges named alike: only the first is kept; loading appends to what is held.
    ByteWriter twice;
    // Each range is written with the larger bound first (6 then 5, and 10 then 9). The checks
    // below show that loading puts the bounds in order and drops the second "b".
    twice.writeInt32(2);
    for (double low : {5.0, 9.0}) {
        twice.writeString(QStringLiteral("b"));
        twice.writeDouble(low + 1);
        twice.writeDouble(low);
    }
    TRangsList loaded;
    loaded.AddRange(QStringLiteral("Z"), QStringLiteral("0"));
    ByteReader reader(twice.data());
    loaded.LoadFromStream(reader);
    EXPECT_TRUE(reader.atEnd());
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetItem(1)->Name(), QStringLiteral("b"));
    EXPECT_EQ(loaded.GetItem(1)->Low(), 5.0);
    EXPECT_EQ(loaded.GetItem(1)->High(), 6.0);

    // Each input is cut short: it is empty, has half a count, has a count but no string, has a
    // string length but no bytes, or has a count of -1. Every one must throw EVariableReadError.
    for (const char *hex : {"", "0100", "01000000", "0100000001000000", "ffffffff"}) {
        ByteReader bad(QByteArray::fromHex(hex));
        TRangsList damaged;
        EXPECT_THROW(damaged.LoadFromStream(bad), EVariableReadError) << hex;
    }
}

TEST(Ranges, AVariablesRangesTravelInItsDefinition)
{
    TVariableCatNom v(QStringLiteral("EDAD"));
    EXPECT_TRUE(v.AddRange(QStringLiteral("Jovenes"), QStringLiteral("18_30")));
    EXPECT_TRUE(v.AddRange(QStringLiteral("Mayores"), QStringLiteral("65_")));
    EXPECT_FALSE(v.AddRange(QStringLiteral("jovenes"), QStringLiteral("1")));
    EXPECT_EQ(v.RangeCount(), 2);
    EXPECT_EQ(v.GetRangeName(1), QStringLiteral("Mayores"));
    EXPECT_EQ(v.GetRangeText(1), QStringLiteral("65_"));
    // An index one past the last range gives an empty string rather than failing.
    EXPECT_EQ(v.GetRangeText(2), QString());
    ByteWriter writer;
    v.SaveToStream(writer, false);
    TVariableCatNom w(QStringLiteral("W"));
    ByteReader reader(writer.data());
    w.LoadFromStream(reader, false);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(w.RangeCount(), 2);
    EXPECT_EQ(w.GetRangeText(0), QStringLiteral("18_30"));
}

TEST(Ranges, ReadingADefinitionReplacesTheRangesAVariableHad)
{
    TVariableCatNom source(QStringLiteral("EDAD"));
    ASSERT_TRUE(source.AddRange(QStringLiteral("Jovenes"), QStringLiteral("18_30")));
    ByteWriter writer;
    source.SaveToStream(writer, false);

    TVariableCatNom target(QStringLiteral("W"));
    // Unlike TRangsList::LoadFromStream, which appends, reading a variable's definition drops the
    // "Viejo" range that the target already held.
    ASSERT_TRUE(target.AddRange(QStringLiteral("Viejo"), QStringLiteral("1_2")));
    ByteReader reader(writer.data());
    target.LoadFromStream(reader, false);
    EXPECT_EQ(target.RangeCount(), 1);
    EXPECT_EQ(target.GetRangeName(0), QStringLiteral("Jovenes"));
}
