/*
 * Unit tests for the integer column of TVariableEntera, exercised through TVariableCatNom. They
 * cover construction defaults, conversion of typed text into stored codes and back, and remapping
 * of the special answer codes. They also cover the switch from one-byte dictionary-coded storage
 * to four-byte raw storage, and record editing such as padding, insert, delete, exchange and
 * resize. Binary serialization of the definition and extension blocks is checked against golden
 * bytes, round trips, truncated input and corrupted bytes. Each test builds its own variables, so
 * no state is shared between tests.
 */
#include "model/kinds/VariableEntera.h"
#include "model/rules/Codigo.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"

#include "support/VariableTestSupport.h"

#include <gtest/gtest.h>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::test::ExpectSpecialAnswers;
using vexaldrin::test::TailOf;

namespace {

// Fixture whose only addition is the Values helper; the tests need no setup or teardown.
class IntegerVariable : public ::testing::Test
{
protected:
    // Reads every record from 0 to RecordCount()-1 through GetValue. Comparing the result with a
    // vector therefore checks the record count and each stored code, including -2 padding, in one
    // assertion.
    std::vector<std::int32_t> Values(const TVariableEntera &v)
    {
        std::vector<std::int32_t> values;
        for (int i = 0; i < v.RecordCount(); ++i)
            values.push_back(v.GetValue(i));
        return values;
    }
};

// Adjacent string literals concatenate into one hex string before conversion, so the golden byte
// layouts below can be split one field per line.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST_F(IntegerVariable, NewCategoricalVariableHasItsKindsDefaults)
{
    TVariableCatNom v(QStringLiteral("edad"));
    // The name passed in is stored uppercased: "edad" comes back as "EDAD".
    EXPECT_EQ(v.GetName(), QStringLiteral("EDAD"));
    EXPECT_EQ(v.GetKind(), 1);
    EXPECT_EQ(v.GetValueKind(), 1);
    EXPECT_EQ(v.GetExprClass(), 1);
    EXPECT_TRUE(v.IsEnteredByUser());
    EXPECT_TRUE(v.IsInputKind());
    EXPECT_TRUE(v.HasStoredValues());
    // CarriedCode starts at -1 on a new variable.
    EXPECT_EQ(v.CarriedCode, -1);
    // A new column starts in dictionary mode, with one byte per record.
    EXPECT_EQ(v.ValueWidth(), 1);
    EXPECT_TRUE(v.DictionaryMode());
    EXPECT_TRUE(v.StandardCodes());
    // With no defaults source in scope, the enter value equals the NC code -4, which GetEnterValue
    // shows as "&".
    EXPECT_EQ(v.EnterValue(), -4);
    EXPECT_EQ(v.FilteredCode(), -5);
    EXPECT_EQ(v.NsCode(), -3);
    EXPECT_EQ(v.NcCode(), -4);
    EXPECT_EQ(v.BlankCode(), -2);
    EXPECT_EQ(v.StatOptionA, 0);
    EXPECT_EQ(v.StatOptionD, 0);
    EXPECT_EQ(v.CarriedByte, 0);
    EXPECT_EQ(v.RecordCount(), 0);
    EXPECT_EQ(v.GetStoredCount(), 0);
    EXPECT_EQ(v.GetEnterValue(), QStringLiteral("&"));
}

TEST_F(IntegerVariable, CreationCopiesTheStudyDefaults)
{
    // Variables constructed while this object lives take their defaults from the lambda's
    // TNewVariableDefaults.
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.IntGra = QStringLiteral("7");
        d.EstBasMit = true;
        d.EstBasBas = true;
        d.EstNom = true;
        return d;
    });
    TVariableCatNom v(QStringLiteral("P1"));
    // The default text "7" becomes the numeric enter value 7.
    EXPECT_EQ(v.EnterValue(), 7);
    // The three flags set in the defaults show up as options A, C and D; B stays 0.
    EXPECT_EQ(v.StatOptionA, 1);
    EXPECT_EQ(v.StatOptionB, 0);
    EXPECT_EQ(v.StatOptionC, 1);
    EXPECT_EQ(v.StatOptionD, 1);

    // A second source created while the first is still alive is the one consulted for w, as its
    // fallback enter value shows.
    const TScopedVariableDefaultsSource unreadable([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.IntGra = QStringLiteral("abc");
        return d;
    });
    TVariableCatNom w(QStringLiteral("P2"));
    // An unparsable IntGra text falls back to the NC code -4 rather than failing construction.
    EXPECT_EQ(w.EnterValue(), -4);
}

TEST_F(IntegerVariable, TextsBecomeValuesAndSignsComeBack)
{
    struct Case
    {
        const char *text;
        bool accepted;
        std::int32_t stored;
        const char *shown;
    };
    // Empty text and a space store blank -2. "+" stores NS -3, and "&", "," and "." all store NC
    // -4 shown as "&". "-" stores filtered -5, and non-negative digits are stored as written.
    // Negative numbers, letters, decimals and repeated signs are refused.
    const Case cases[] = {
        {"", true, -2, ""},    {" ", true, -2, ""},    {"+", true, -3, "+"}, {"&", true, -4, "&"},
        {",", true, -4, "&"},  {".", true, -4, "&"},   {"-", true, -5, "-"}, {"7", true, 7, "7"},
        {"0", true, 0, "0"},   {"12", true, 12, "12"}, {"-1", false, 0, ""}, {"x", false, 0, ""},
        {"1,5", false, 0, ""}, {"++", false, 0, ""},   {"-7", false, 0, ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The static IsValidText must agree with what SetValueFromText accepts.
        EXPECT_EQ(TVariableEntera::IsValidText(text), c.accepted) << c.text;
        // A fresh variable per case, so a refused text can be seen as leaving no record at all.
        TVariableCatNom v(QStringLiteral("V"));
        v.SetValueFromText(0, text);
        if (!c.accepted) {
            // A refused text does not even pad the column; the count stays 0.
            EXPECT_EQ(v.RecordCount(), 0) << c.text;
            continue;
        }
        ASSERT_EQ(v.RecordCount(), 1) << c.text;
        EXPECT_EQ(v.GetValue(0), c.stored) << c.text;
        // With standard codes the shown text and the stored text coincide; they differ only after
        // a code is remapped.
        EXPECT_EQ(v.GetValueText(0), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(v.GetStoredText(0), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST_F(IntegerVariable, StoredTextWidensTheColumnToSevenPixelsPerCharacter)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.SetValueFromText(0, QStringLiteral("3"));
    // A one-character text leaves the width at 32, since 7 pixels is narrower than that.
    EXPECT_EQ(v.Width, 32);
    v.SetValueFromText(0, QStringLiteral("123456"));
    // Six characters give 6 * 7 = 42 pixels.
    EXPECT_EQ(v.Width, 42);
    v.SetValueFromText(0, QStringLiteral("12345"));
    // Width never narrows: a five-character text would need 35, but 42 is kept.
    EXPECT_EQ(v.Width, 42);
}

TEST_F(IntegerVariable, ColumnTurnsRawAtTheTwoHundredFiftyFifthDistinctValue)
{
    TVariableCatNom v(QStringLiteral("V"));
    // Values 0..253 are 254 distinct values, which the one-byte dictionary still holds.
    for (int i = 0; i < 254; ++i)
        v.SetValue(i, i);
    EXPECT_TRUE(v.DictionaryMode());
    EXPECT_EQ(v.ValueWidth(), 1);
    EXPECT_EQ(v.Dictionary()->ValueCount(), 254);
    v.SetValue(254, 253); // not a new value
    EXPECT_TRUE(v.DictionaryMode());

    // 1000 is the 255th distinct value, so storage switches to raw four-byte values and the
    // dictionary is released.
    v.SetValue(255, 1000);
    EXPECT_FALSE(v.DictionaryMode());
    EXPECT_EQ(v.ValueWidth(), 4);
    EXPECT_EQ(v.Dictionary(), nullptr);
    // The conversion keeps every earlier record, including the repeated 253.
    ASSERT_EQ(v.RecordCount(), 256);
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(v.GetValue(i), i);
    EXPECT_EQ(v.GetValue(254), 253);
    EXPECT_EQ(v.GetValue(255), 1000);

    // Emptying a raw column leaves it raw.
    v.ClearValues();
    // After clearing, the column keeps raw storage and new values are stored directly.
    EXPECT_EQ(v.RecordCount(), 0);
    EXPECT_FALSE(v.DictionaryMode());
    v.SetValue(0, 4);
    EXPECT_EQ(v.GetValue(0), 4);
}

TEST_F(IntegerVariable, PaddingThatReachesTheLimitTurnsTheColumnRaw)
{
    TVariableCatNom v(QStringLiteral("V"));
    for (int i = 0; i < 254; ++i)
        v.SetValue(i, i);
    // The empty value is the 255th distinct value.
    v.SetValue(300, 7);
    // Padding records 254..299 with blank -2 adds a 255th distinct value, so the switch happens
    // during padding, before 7 is stored.
    EXPECT_FALSE(v.DictionaryMode());
    ASSERT_EQ(v.RecordCount(), 301);
    EXPECT_EQ(v.GetValue(253), 253);
    EXPECT_EQ(v.GetValue(254), -2);
    EXPECT_EQ(v.GetValue(299), -2);
    EXPECT_EQ(v.GetValue(300), 7);
}

TEST_F(IntegerVariable, StoringPastTheEndPadsWithEmptyValues)
{
    TVariableCatNom v(QStringLiteral("V"));
    // Reset first so the next assertion shows that SetValue itself marks the variable modified.
    v.Modified = false;
    v.SetValue(5, 3);
    EXPECT_TRUE(v.Modified);
    // Writing record 5 of an empty column pads records 0..4 with blank -2.
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{-2, -2, -2, -2, -2, 3}));
    // A blank record shows as a null QString and counts as blank.
    EXPECT_EQ(v.GetValueText(2), QString());
    EXPECT_TRUE(v.IsBlank(2));
    // Outside the column: the empty value; a negative record stores nothing.
    EXPECT_EQ(v.GetValue(6), -2);
    EXPECT_EQ(v.GetValue(-1), -2);
    // Negative records are ignored by both setters, and reading record 6 did not grow the column,
    // so the count stays 6.
    v.SetValue(-1, 9);
    v.SetValueFromText(-1, QStringLiteral("9"));
    EXPECT_EQ(v.RecordCount(), 6);
}

TEST_F(IntegerVariable, RemappedCodesShowAndCountAsTheirAnswers)
{
    TVariableCatNom v(QStringLiteral("V"));
    // Giving NS a numeric code makes the codes non-standard.
    v.SetNsCode(QStringLiteral("99"));
    EXPECT_FALSE(v.StandardCodes());
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("99"));
    v.SetValue(0, 99);
    // A stored 99 is shown as the NS sign "+", while its stored text keeps the number.
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(v.GetStoredText(0), QStringLiteral("99"));
    EXPECT_TRUE(v.IsNs(0));
    EXPECT_TRUE(v.IsSpecial(0));
    // Typing "+" still stores the internal -3, not 99, and both codes count as NS.
    v.SetValueFromText(1, QStringLiteral("+"));
    EXPECT_EQ(v.GetValue(1), -3);
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("+"));
    EXPECT_TRUE(v.IsNs(1));

    // Setting the sign itself restores standard codes; after that, 99 is an ordinary number again.
    v.SetNsCode(QStringLiteral("+"));
    EXPECT_TRUE(v.StandardCodes());
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("99"));
    EXPECT_FALSE(v.IsNs(0));
}

TEST_F(IntegerVariable, SpecialCodeSettersIgnoreRestoreOrConvert)
{
    using Setter = void (TVariableEntera::*)(const QString &);
    using Getter = QString (TVariableEntera::*)() const;
    struct Case
    {
        Setter set;
        Getter get;
        const char *standard;
        // Texts naming another special answer are ignored by this setter, and the previous code
        // stays.
        std::vector<const char *> ignored;
        // The empty text, or the answer's own sign, resets the code to its standard form; blank
        // also accepts a space.
        std::vector<const char *> restoring;
    };
    const Case cases[] = {
        {&TVariableEntera::SetFilteredCode,
         &TVariableEntera::GetFilteredCode,
         "-",
         {"&", "+"},
         {"", "-"}},
        {&TVariableEntera::SetBlankCode, &TVariableEntera::GetBlankCode, "", {"&", "-"}, {"", " "}},
        {&TVariableEntera::SetNsCode, &TVariableEntera::GetNsCode, "+", {"&", "-"}, {"", "+"}},
        {&TVariableEntera::SetNcCode, &TVariableEntera::GetNcCode, "&", {"+", "-"}, {"", "&"}},
    };
    for (const Case &c : cases) {
        TVariableCatNom v(QStringLiteral("V"));
        EXPECT_EQ((v.*c.get)(), QString::fromUtf8(c.standard));
        (v.*c.set)(QStringLiteral("98"));
        EXPECT_EQ((v.*c.get)(), QStringLiteral("98"));
        EXPECT_FALSE(v.StandardCodes());
        for (const char *text : c.ignored) {
            (v.*c.set)(QString::fromUtf8(text));
            EXPECT_EQ((v.*c.get)(), QStringLiteral("98")) << text;
        }
        (v.*c.set)(QStringLiteral("abc"));
        EXPECT_EQ((v.*c.get)(), QStringLiteral("98"));
        for (const char *text : c.restoring) {
            (v.*c.set)(QStringLiteral("98"));
            (v.*c.set)(QString::fromUtf8(text));
            EXPECT_EQ((v.*c.get)(), QString::fromUtf8(c.standard)) << text;
            EXPECT_TRUE(v.StandardCodes()) << text;
        }
    }
}

TEST_F(IntegerVariable, SpecialValueTests)
{
    TVariableCatNom v(QStringLiteral("V"));
    // Filtered, NC and blank are remapped while NS stays standard. Each answer must then be
    // recognized by both its internal and its remapped code.
    v.SetFilteredCode(QStringLiteral("97"));
    v.SetNcCode(QStringLiteral("96"));
    v.SetBlankCode(QStringLiteral("95"));
    // value, filtered, ns, nc, blank, special, shown
    const std::tuple<int, bool, bool, bool, bool, bool, const char *> cases[] = {
        {-5, true, false, false, false, true, "-"},    {97, true, false, false, false, true, "-"},
        {-3, false, true, false, false, true, "+"},    {-4, false, false, true, false, true, "&"},
        {96, false, false, true, false, true, "&"},    {-2, false, false, false, true, true, ""},
        {95, false, false, false, true, true, ""},     {-1, false, false, false, true, false, ""},
        {0, false, false, false, false, false, "0"},   {-9, false, false, false, false, true, ""},
        {94, false, false, false, false, false, "94"},
    };
    int record = 0;
    for (auto [value, filtered, ns, nc, blank, special, shown] : cases) {
        // Each case goes into its own record, so earlier cases are not overwritten. The table
        // shows -1 counting as blank without being special, and -9 being special but matching no
        // answer and showing as empty text.
        v.SetValue(record, value);
        EXPECT_EQ(v.IsFiltered(record), filtered) << value;
        EXPECT_EQ(v.IsNs(record), ns) << value;
        EXPECT_EQ(v.IsNc(record), nc) << value;
        EXPECT_EQ(v.IsBlank(record), blank) << value;
        EXPECT_EQ(v.IsSpecial(record), special) << value;
        EXPECT_EQ(v.GetValueText(record), QString::fromUtf8(shown)) << value;
        ++record;
    }
}

TEST_F(IntegerVariable, EnterValueTextsBothWays)
{
    TVariableCatNom v(QStringLiteral("V"));
    const std::pair<const char *, const char *> cases[] = {
        {"+", "+"}, {"&", "&"}, {"-", "-"}, {"", ""}, {" ", ""}, {"15", "15"}, {"-7", "-7"}};
    for (auto [text, shown] : cases) {
        v.SetEnterValue(QString::fromUtf8(text));
        EXPECT_EQ(v.GetEnterValue(), QString::fromUtf8(shown)) << text;
    }
    v.SetEnterValue(QStringLiteral("3"));
    // An unreadable text is ignored, and the previous enter value 3 stays.
    v.SetEnterValue(QStringLiteral("x"));
    EXPECT_EQ(v.EnterValue(), 3);
}

TEST_F(IntegerVariable, AppendGivesTheNewCountOrMinusOne)
{
    TVariableCatNom v(QStringLiteral("V"));
    // AppendFromText returns the new record count.
    EXPECT_EQ(v.AppendFromText(QStringLiteral("4")), 1);
    // A refused text returns -1 and adds nothing.
    EXPECT_EQ(v.AppendFromText(QStringLiteral("x")), -1);
    // A null text appends a blank record, so the count becomes 2.
    EXPECT_EQ(v.AppendFromText(QString()), 2);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{4, -2}));
}

TEST_F(IntegerVariable, InsertMovesLaterRecordsUpAndARefusedTextLeavesTheRecordEmpty)
{
    // The same insert checks run once on dictionary storage and once on raw storage.
    for (bool raw : {false, true}) {
        TVariableCatNom v(QStringLiteral("V"));
        if (raw) {
            // Writing 255 distinct values into record 0 forces raw storage; clearing keeps it raw
            // with no records left.
            for (int i = 0; i < 255; ++i)
                v.SetValue(0, 1000 + i);
            v.ClearValues();
            ASSERT_FALSE(v.DictionaryMode());
        }
        for (int value : {10, 20, 30})
            v.AppendFromText(QString::number(value));
        // Inserting at 1 moves 20 and 30 up by one record.
        v.InsertFromText(1, QStringLiteral("15"));
        EXPECT_EQ(Values(v), (std::vector<std::int32_t>{10, 15, 20, 30})) << raw;
        // Unlike append, a refused text still inserts a record, holding blank -2.
        v.InsertFromText(1, QStringLiteral("x"));
        EXPECT_EQ(Values(v), (std::vector<std::int32_t>{10, -2, 15, 20, 30})) << raw;
        // Index 7 on five records pads records 5 and 6 with blanks, then places 5 at 7.
        v.InsertFromText(7, QStringLiteral("5"));
        EXPECT_EQ(Values(v), (std::vector<std::int32_t>{10, -2, 15, 20, 30, -2, -2, 5})) << raw;
        // A negative index inserts nothing.
        v.InsertFromText(-1, QStringLiteral("5"));
        EXPECT_EQ(v.RecordCount(), 8);
    }
}

TEST_F(IntegerVariable, DeleteExchangeAndResize)
{
    TVariableCatNom v(QStringLiteral("V"));
    for (int value : {0, 1, 2, 3, 4, 5})
        v.SetValue(value, value);
    // Deleting index 6 of six records, or index -1, is ignored.
    v.DeleteRecord(6);
    v.DeleteRecord(-1);
    EXPECT_EQ(v.RecordCount(), 6);
    v.DeleteRecord(0);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    // The swap of 1 and 5 happens; the second exchange names index 5 of a five-record column and
    // is ignored.
    v.ExchangeRecords(0, 4);
    v.ExchangeRecords(0, 5);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{5, 2, 3, 4, 1}));
    // The range is inclusive first..last. A reversed range (3, 1) and a negative start are
    // ignored.
    v.DeleteRecords(3, 1);
    v.DeleteRecords(-1, 2);
    EXPECT_EQ(v.RecordCount(), 5);
    // A range that runs past the end deletes up to the last record.
    v.DeleteRecords(3, 10);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{5, 2, 3}));
    // A start at or past the end deletes nothing.
    v.DeleteRecords(5, 10);
    EXPECT_EQ(v.RecordCount(), 3);
    // (1, 1) deletes exactly record 1.
    v.DeleteRecords(1, 1);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{5, 3}));

    // Growing pads with blanks; shrinking later truncates from the end.
    v.SetRecordCount(4);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{5, 3, -2, -2}));
    v.ResizeTo200();
    EXPECT_EQ(v.RecordCount(), 200);
    EXPECT_EQ(v.GetValue(199), -2);
    v.SetRecordCount(1);
    EXPECT_EQ(Values(v), (std::vector<std::int32_t>{5}));
}

TEST_F(IntegerVariable, WithoutCodesTheLabelsAreTheValueText)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.SetValue(0, 3);
    v.SetValue(1, -3);
    // FindCodes returns an empty list here, not null, because the test dereferences it.
    EXPECT_EQ(v.FindCodes(0)->Count(), 0);
    // With no code list, labels fall back to the value text, including the special sign "+" for
    // -3.
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("3"));
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("+"));
}

TEST_F(IntegerVariable, DefinitionTailGoldenBytesCompactColumn)
{
    TVariableCatNom v(QStringLiteral("V"));
    for (int value : {5, 3, 5})
        v.AppendFromText(QString::number(value));
    // The two expectations share the same leading fields. With true the tail continues with
    // further bytes for the three appended records; with false it ends after one more four-byte
    // field. Any change to the serialized layout fails here.
    EXPECT_EQ(TailOf(v, true), Hex("fcffffff"
                                   "feffffff"
                                   "fdffffff"
                                   "fcffffff"
                                   "fbffffff"
                                   "00"
                                   "01"
                                   "ffffffff"
                                   "03000000"
                                   "000100"
                                   "08000000"
                                   "05000000"
                                   "03000000"
                                   "02"
                                   "0100"));
    EXPECT_EQ(TailOf(v, false), Hex("fcffffff"
                                    "feffffff"
                                    "fdffffff"
                                    "fcffffff"
                                    "fbffffff"
                                    "00"
                                    "01"
                                    "ffffffff"
                                    "00000000"));
}

TEST_F(IntegerVariable, DefinitionTailGoldenBytesRawColumn)
{
    TVariableCatNom v(QStringLiteral("V"));
    // 255 distinct values in record 0 force raw storage before clearing.
    for (int i = 0; i < 255; ++i)
        v.SetValue(0, i);
    v.ClearValues();
    v.SetNsCode(QStringLiteral("99"));
    v.CarriedCode = 7;
    // Record 0 is padded blank, so the raw tail holds two records; the NS remap and CarriedCode 7
    // must also appear in the expected bytes.
    v.SetValue(1, 300);
    EXPECT_EQ(TailOf(v, true), Hex("fcffffff"
                                   "feffffff"
                                   "63000000"
                                   "fcffffff"
                                   "fbffffff"
                                   "00"
                                   "00"
                                   "07000000"
                                   "02000000"
                                   "feffffff"
                                   "2c010000"));
}

TEST_F(IntegerVariable, DefinitionRoundTripKeepsCodesAndColumn)
{
    // 3 distinct values keep dictionary storage; 300 exceed the limit and go raw, so both layouts
    // are round-tripped.
    for (int distinct : {3, 300}) {
        TVariableCatNom v(QStringLiteral("V"));
        for (int i = 0; i < distinct; ++i)
            v.SetValue(i, i * 7);
        // One NC record is added after the numeric ones, at index distinct.
        v.SetValueFromText(distinct, QStringLiteral("&"));
        v.SetNcCode(QStringLiteral("42"));
        v.SetEnterValue(QStringLiteral("+"));
        v.CarriedCode = 11;
        ByteWriter writer;
        v.SaveToStream(writer, true);
        // Saving clears the modified flag.
        EXPECT_FALSE(v.Modified);

        ByteReader reader(writer.data());
        // A different name and an existing value show that loading replaces both.
        TVariableCatNom loaded(QStringLiteral("W"));
        loaded.SetValue(0, 1);
        loaded.LoadFromStream(reader, true);
        // The reader being at its end shows the load consumed exactly what the save wrote.
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(loaded.GetName(), QStringLiteral("V"));
        EXPECT_EQ(loaded.DictionaryMode(), v.DictionaryMode());
        EXPECT_EQ(loaded.ValueWidth(), v.ValueWidth());
        EXPECT_EQ(Values(loaded), Values(v));
        EXPECT_EQ(loaded.GetNcCode(), QStringLiteral("42"));
        EXPECT_FALSE(loaded.StandardCodes());
        // The enter value set as "+" reloads as the internal NS code -3.
        EXPECT_EQ(loaded.EnterValue(), -3);
        EXPECT_EQ(loaded.CarriedCode, 11);
        // A compact column keeps coding new values after the load.
        loaded.SetValue(distinct + 1, 5000);
        EXPECT_EQ(loaded.GetValue(distinct + 1), 5000);
        EXPECT_EQ(loaded.GetValue(1), 7);
    }
}

TEST_F(IntegerVariable, ReadingADefinitionWithoutDataKeepsTheColumn)
{
    // The source's definition and compact column, written with data.
    TVariableCatNom source(QStringLiteral("SRC"));
    for (int value : {1, 2, 1})
        source.SetValue(source.RecordCount(), value);
    source.SetLabel(QStringLiteral("Otra"));
    source.SetNsCode(QStringLiteral("9"));
    ByteWriter writer;
    source.SaveToStream(writer, true);
    // A sentinel byte after the definition: reading it next proves a load without data skipped
    // exactly the column bytes.
    writer.writeUInt8(0x5A);

    // The target's column is raw.
    TVariableCatNom target(QStringLiteral("DST"));
    for (int i = 0; i < 300; ++i)
        target.SetValue(i, i);
    ASSERT_FALSE(target.DictionaryMode());

    ByteReader reader(writer.data());
    // With false, only the definition is taken, and the target's own raw column of 300 values
    // stays.
    target.LoadFromStream(reader, false);
    std::uint8_t next = 0;
    ASSERT_TRUE(reader.readUInt8(next));
    EXPECT_EQ(next, 0x5A);
    EXPECT_EQ(target.GetLabel(), QStringLiteral("Otra"));
    EXPECT_EQ(target.GetNsCode(), QStringLiteral("9"));
    EXPECT_FALSE(target.DictionaryMode());
    EXPECT_EQ(target.ValueWidth(), 4);
    ASSERT_EQ(target.RecordCount(), 300);
    EXPECT_EQ(target.GetValue(299), 299);
    target.SetValue(300, 77);
    EXPECT_EQ(target.GetValue(300), 77);

    // And a compact target keeps its dictionary when the source is raw.
    TVariableCatNom rawSource(QStringLiteral("RAW"));
    for (int i = 0; i < 256; ++i)
        rawSource.SetValue(i, i);
    ByteWriter rawWriter;
    // 256 distinct values make this source raw.
    rawSource.SaveToStream(rawWriter, true);
    TVariableCatNom compact(QStringLiteral("CMP"));
    compact.SetValue(0, 8);
    ByteReader rawReader(rawWriter.data());
    compact.LoadFromStream(rawReader, false);
    EXPECT_TRUE(rawReader.atEnd());
    // The compact target keeps its dictionary; storing 8 again reuses the existing entry, so the
    // count stays 1.
    EXPECT_TRUE(compact.DictionaryMode());
    EXPECT_EQ(compact.GetValue(0), 8);
    compact.SetValue(1, 8);
    EXPECT_EQ(compact.Dictionary()->ValueCount(), 1);
}

TEST_F(IntegerVariable, DamagedDefinitionsFailCleanlyAtEveryLength)
{
    TVariableCatNom v(QStringLiteral("V"));
    for (int value : {5, 3, 5})
        v.SetValue(v.RecordCount(), value);
    ByteWriter writer;
    v.SaveToStream(writer, true);
    const QByteArray bytes = writer.data();
    // Every strict prefix, from 0 bytes up to one short of the full definition, is tried.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        ByteReader reader(bytes.left(length));
        TVariableCatNom loaded(QStringLiteral("W"));
        // Both the data-reading and the data-skipping load must throw EVariableReadError on
        // truncation; a fresh variable is used for each attempt.
        EXPECT_THROW(loaded.LoadFromStream(reader, true), EVariableReadError) << length;
        ByteReader again(bytes.left(length));
        TVariableCatNom skipping(QStringLiteral("W"));
        EXPECT_THROW(skipping.LoadFromStream(again, false), EVariableReadError) << length;
    }
}

TEST_F(IntegerVariable, AnUnknownColumnModeIsRefused)
{
    TVariableCatNom v(QStringLiteral("V"));
    ByteWriter writer;
    v.SaveToStream(writer, true);
    QByteArray bytes = writer.data();
    // Mode byte: after five int32 codes and the carried byte; the tail is 26 bytes long.
    const qsizetype modeAt = bytes.size() - 9;
    // Checks the located byte before corrupting it, so a layout shift fails this assertion instead
    // of silently changing another field.
    ASSERT_EQ(bytes.at(modeAt), 1);
    // An unrecognized mode value must make the load throw.
    bytes[modeAt] = 2;
    ByteReader reader(bytes);
    TVariableCatNom loaded(QStringLiteral("W"));
    EXPECT_THROW(loaded.LoadFromStream(reader, true), EVariableReadError);
}

TEST_F(IntegerVariable, ColumnCodesBeyondTheDictionaryReadAsEmpty)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.SetValue(0, 5);
    ByteWriter writer;
    v.SaveToStream(writer, true);
    QByteArray bytes = writer.data();
    // The one column byte comes before the dictionary's 4 + 4 + 1 + 1 bytes.
    const qsizetype codeAt = bytes.size() - 11;
    // Code 0 refers to the dictionary's only entry, the value 5.
    ASSERT_EQ(bytes.at(codeAt), 0);
    // Code 9 lies beyond the one-entry dictionary; the load accepts it and reads the record as
    // blank instead of throwing.
    bytes[codeAt] = char(9);
    ByteReader reader(bytes);
    TVariableCatNom loaded(QStringLiteral("W"));
    loaded.LoadFromStream(reader, true);
    EXPECT_EQ(loaded.GetValue(0), -2);
    EXPECT_EQ(loaded.GetValueText(0), QString());
}

TEST_F(IntegerVariable, ExtensionTailGoldenBytesAndRoundTrip)
{
    TVariableCatNom v(QStringLiteral("V"));
    // Distinct option values make each field recognizable in the expected bytes.
    v.StatOptionA = 1;
    v.StatOptionB = 2;
    v.StatOptionC = 3;
    v.StatOptionD = 4;
    v.TableFlag = 6;
    ByteWriter writer;
    v.SaveExtension(writer);
    EXPECT_EQ(writer.data(), Hex("00000000"
                                 "06"
                                 "00000000" // codes, flag, formulas
                                 "00000000"
                                 "00000000"
                                 "00000000" // rule sub-blocks
                                 "01000000"
                                 "04"
                                 "010203"
                                 "01000000"
                                 "04"));

    TVariableCatNom loaded(QStringLiteral("W"));
    ByteReader reader(writer.data());
    loaded.LoadExtension(reader);
    // The loader consumed the whole block, so every field it read lines up with what SaveExtension
    // wrote.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(loaded.TableFlag, 6);
    EXPECT_EQ(loaded.StatOptionA, 1);
    EXPECT_EQ(loaded.StatOptionB, 2);
    EXPECT_EQ(loaded.StatOptionC, 3);
    EXPECT_EQ(loaded.StatOptionD, 4);

    // A block that ends early keeps what was read before.
    TVariableCatNom partial(QStringLiteral("P"));
    // Dropping the final six bytes ends the block inside the kind's tail. The load must not throw,
    // and the expectations record which options survive the short read.
    ByteReader cut(writer.data().left(writer.size() - 6));
    partial.LoadExtension(cut);
    EXPECT_EQ(partial.StatOptionA, 1);
    EXPECT_EQ(partial.StatOptionB, 2);
    EXPECT_EQ(partial.StatOptionC, 0);
    EXPECT_EQ(partial.StatOptionD, 4);
}

TEST_F(IntegerVariable, RuleSubBlocksOfAnySizeKeepTheExtensionAligned)
{
    // Head: no code data, TableFlag 3, no formulas. Jumps: 2 bytes; filters: size 0;
    // controls: size -4 (skipped); then the kind's tail.
    const QByteArray bytes = QByteArray::fromHex("00000000"
                                                 "03"
                                                 "00000000"
                                                 "02000000"
                                                 "aabb"
                                                 "00000000"
                                                 "fcffffff"
                                                 "01000000"
                                                 "05"
                                                 "060708"
                                                 "01000000"
                                                 "09");
    TVariableCatNom v(QStringLiteral("V"));
    ByteReader reader(bytes);
    v.LoadExtension(reader);
    // Reaching the end shows that the two-byte jumps block, the empty filters block and the
    // skipped negative size were each consumed exactly.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(v.TableFlag, 3);
    // Options A, C and D come from the kind's tail after the sub-blocks, so their values confirm
    // alignment; B is not checked.
    EXPECT_EQ(v.StatOptionA, 6);
    EXPECT_EQ(v.StatOptionC, 8);
    EXPECT_EQ(v.StatOptionD, 9);
}
