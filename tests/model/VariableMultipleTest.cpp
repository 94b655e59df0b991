/*
 * Exercises the multiple-answer variable, whose records are text lines of semicolon-separated
 * codes that are read back as integer code lists. The tests cover defaults taken from a scoped
 * defaults source, conversion between lines and code lists including the special answers, record
 * editing, remapped special codes, code labels, and the binary definition record written by
 * SaveToStream and read by LoadFromStream. Local helpers turn code lists into vectors for
 * comparison and change the regional list separator. TailOf and ExpectSpecialAnswers come from the
 * shared test support.
 */
#include "model/kinds/VariableMultiple.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/RegionalSettings.h"

#include "support/VariableTestSupport.h"

#include <gtest/gtest.h>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::test::ExpectSpecialAnswers;
using vexaldrin::test::TailOf;

namespace {

// The fixture has no state, so each test builds its own variable.
class MultipleVariable : public ::testing::Test
{
protected:
};

// Copies the codes in iteration order so that gtest can compare and print them as a vector.
std::vector<std::int32_t> Codes(const TIntegerList &list)
{
    return std::vector<std::int32_t>(list.begin(), list.end());
}

// Adds the codes one at a time in the given order, so ListOf({1, 2}) yields a list holding 1 and
// then 2.
TIntegerList ListOf(std::initializer_list<std::int32_t> codes)
{
    TIntegerList list;
    for (const std::int32_t code : codes)
        list.Add(code);
    return list;
}

// Keeps every other field of the current format settings and replaces only the separator. This
// helper does not restore the old settings after the calling test.
void UseListSeparator(QChar separator)
{
    vexaldrin::FormatSettings settings = vexaldrin::CurrentFormatSettings();
    settings.listSeparator = separator;
    vexaldrin::SetFormatSettings(settings);
}

} // namespace

TEST_F(MultipleVariable, NewVariableHasItsKindsDefaults)
{
    // While `defaults` lives, new variables take their settings from this lambda. IntGra supplies
    // the enter value "9" checked below, and the test expects MultOptionB to be 1 when MulBasMen
    // is set.
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.IntGra = QStringLiteral("9");
        d.MulBasMen = true;
        return d;
    });
    TVariableMultiple v(QStringLiteral("marcas"));
    // The constructor upper-cases the name, so "marcas" becomes "MARCAS".
    EXPECT_EQ(v.GetName(), QStringLiteral("MARCAS"));
    EXPECT_EQ(v.GetKind(), 2);
    EXPECT_EQ(v.GetValueKind(), 2);
    EXPECT_EQ(v.GetExprClass(), 2);
    EXPECT_TRUE(v.IsEnteredByUser());
    EXPECT_TRUE(v.HasStoredValues());
    EXPECT_EQ(v.GetEnterValue(), QStringLiteral("9"));
    // These are the standard signs: "+" for ns, "&" for nc, "-" for filtered and empty for blank.
    // StandardCodes is true while all four keep them.
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("&"));
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(v.GetBlankCode(), QString());
    EXPECT_TRUE(v.StandardCodes());
    EXPECT_EQ(v.MultOptionA, 0);
    EXPECT_EQ(v.MultOptionB, 1);
    EXPECT_EQ(v.MultOptionC, 0);
    EXPECT_EQ(v.ExcludedCodes().Count(), 0);
    EXPECT_EQ(v.RecordCount(), 0);
    EXPECT_EQ(v.GetStoredCount(), 0);
}

TEST_F(MultipleVariable, LinesReadAsCodeLists)
{
    // Each case pairs a typed line with the codes it must read as. Empty and whitespace-only lines
    // give -2, and the signs "+", "&" and "-" give -3, -4 and -5. Spaces around numbers and signs
    // are tolerated, so "12; 4" reads as 12 then 4.
    struct Case
    {
        const char *line;
        std::vector<std::int32_t> codes;
    };
    const Case cases[] = {
        {"1;3;5", {1, 3, 5}}, {"7", {7}},  {"", {-2}},  {"  ", {-2}},
        {" + ", {-3}},        {"&", {-4}}, {"-", {-5}}, {"12; 4", {12, 4}},
    };
    for (const Case &c : cases) {
        TVariableMultiple v(QStringLiteral("M"));
        v.SetValueFromText(0, QString::fromUtf8(c.line));
        EXPECT_EQ(Codes(*v.GetValueList(0)), c.codes) << c.line;
        EXPECT_EQ(v.GetFirstCode(0), c.codes.front()) << c.line;
    }
    // A record that was never set has an empty list, yet its first code is -2, the same code a
    // blank line gives.
    TVariableMultiple v(QStringLiteral("M"));
    EXPECT_EQ(v.GetValueList(0)->Count(), 0);
    EXPECT_EQ(v.GetFirstCode(0), -2);
    // Storing accepts any text. The conversion error appears only when the line is read as a list
    // and parsing reaches "x".
    v.SetValueFromText(0, QStringLiteral("1;x"));
    EXPECT_THROW(v.GetValueList(0), vexaldrin::EConvertError);
}

TEST_F(MultipleVariable, LongLinesAreReadWhole)
{
    QStringList parts;
    std::vector<std::int32_t> expected;
    // The 400 numbers are 9 one-digit, 90 two-digit and 301 three-digit numbers. With 399
    // separators the line is 9 + 180 + 903 + 399 = 1491 characters, well past 1000.
    for (int i = 1; i <= 400; ++i) {
        parts.append(QString::number(i));
        expected.push_back(i);
    }
    TVariableMultiple v(QStringLiteral("M"));
    v.SetValueFromText(0, parts.join(QLatin1Char(';')));
    ASSERT_GT(v.GetStoredText(0).size(), 1000);
    EXPECT_EQ(Codes(*v.GetValueList(0)), expected);
}

TEST_F(MultipleVariable, CodeListsBecomeLines)
{
    struct Case
    {
        std::vector<std::int32_t> codes;
        const char *line;
    };
    // The expected lines show that a special code swallows the rest of the list. {3, -3} writes
    // "+", and {4, -2, 6} keeps only 6. An empty list and {-2} both write an empty line.
    const Case cases[] = {
        {{1, 3, 5}, "1;3;5"}, {{3, -3}, "+"}, {{-2}, ""},        {{7}, "7"}, {{}, ""},
        {{-4}, "&"},          {{-5}, "-"},    {{4, -2, 6}, "6"},
    };
    for (const Case &c : cases) {
        TIntegerList list;
        for (const std::int32_t code : c.codes)
            list.Add(code);
        TVariableMultiple v(QStringLiteral("M"));
        v.SetValueList(0, list);
        // Each case stores at index 0, so even an empty list makes exactly one record.
        ASSERT_EQ(v.RecordCount(), 1);
        EXPECT_EQ(v.GetStoredText(0), QString::fromUtf8(c.line));
    }
    TVariableMultiple v(QStringLiteral("M"));
    // Storing at index 3 in an empty variable pads records 0 to 2 with empty lines, which gives 4
    // records.
    v.SetValueList(3, ListOf({10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(v.RecordCount(), 4);
    EXPECT_EQ(v.GetStoredText(0), QString());
    EXPECT_EQ(v.Width, 119);
    // A negative index is ignored, and the count stays at 4.
    v.SetValueList(-1, ListOf({1}));
    EXPECT_EQ(v.RecordCount(), 4);
}

TEST_F(MultipleVariable, TypedTextsAreStoredAsTheyAreExceptTheComma)
{
    TVariableMultiple v(QStringLiteral("M"));
    v.SetValueFromText(0, QStringLiteral("1;3"));
    // A lone comma is stored as the nc sign "&". Other typed texts are stored verbatim.
    v.SetValueFromText(1, QStringLiteral(","));
    v.SetValueFromText(3, QStringLiteral("+"));
    // The index -1 is ignored. The four records come from the store at index 3, which padded
    // record 2 with an empty line.
    v.SetValueFromText(-1, QStringLiteral("2"));
    ASSERT_EQ(v.RecordCount(), 4);
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("1;3"));
    EXPECT_EQ(v.GetStoredText(1), QStringLiteral("&"));
    EXPECT_EQ(v.GetStoredText(2), QString());
    EXPECT_EQ(v.GetValueText(3), QStringLiteral("+"));
    // Reading past the last record gives empty text rather than failing.
    EXPECT_EQ(v.GetValueText(4), QString());
    v.SetValueFromText(4, QStringLiteral("1;2;3;4;5;6;7"));
    EXPECT_EQ(v.Width, 91);
}

TEST_F(MultipleVariable, SpecialAnswersAreRecognisedByTheirTests)
{
    TVariableMultiple v(QStringLiteral("M"));
    for (const char *line : {"", "+", "&", "-", "1;2", "99"})
        v.AppendFromText(QString::fromUtf8(line));
    // Each row lists IsFiltered, IsNs, IsNc, IsBlank and IsSpecial for the record appended in the
    // same position. Ordinary lines such as "1;2" or "99" match none of the tests.
    ExpectSpecialAnswers(v, {
                                // filtered, ns, nc, blank, special
                                {false, false, false, true, true},
                                {false, true, false, false, true},
                                {false, false, true, false, true},
                                {true, false, false, false, true},
                                {false, false, false, false, false},
                                {false, false, false, false, false},
                            });
    // Record 6 lies past the end: it tests as blank but not as special.
    EXPECT_FALSE(v.IsSpecial(6));
    EXPECT_TRUE(v.IsBlank(6));

    // Remapping nc to "99" changes only how lines are shown. The stored "99" now displays as "&"
    // and counts as nc, while its stored text stays "99". Setting "&" again restores
    // StandardCodes, and "99" then shows as itself.
    v.SetNcCode(QStringLiteral("99"));
    EXPECT_FALSE(v.StandardCodes());
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("99"));
    EXPECT_EQ(v.GetValueText(5), QStringLiteral("&"));
    EXPECT_EQ(v.GetStoredText(5), QStringLiteral("99"));
    EXPECT_TRUE(v.IsNc(5));
    EXPECT_TRUE(v.IsSpecial(5));
    EXPECT_EQ(v.GetValueText(4), QStringLiteral("1;2"));
    v.SetNcCode(QStringLiteral("&"));
    EXPECT_TRUE(v.StandardCodes());
    EXPECT_EQ(v.GetValueText(5), QStringLiteral("99"));
}

TEST_F(MultipleVariable, RemappedTextsShowTheirSignsInOrder)
{
    TVariableMultiple v(QStringLiteral("M"));
    // The ns, filtered and blank codes are remapped to 8, 7 and 6 before appending, so those lines
    // display as "+", "-" and empty. The line "5" is not remapped.
    v.SetNsCode(QStringLiteral("8"));
    v.SetFilteredCode(QStringLiteral("7"));
    v.SetBlankCode(QStringLiteral("6"));
    for (const char *line : {"8", "7", "6", "5"})
        v.AppendFromText(QString::fromUtf8(line));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("-"));
    EXPECT_EQ(v.GetValueText(2), QString());
    EXPECT_EQ(v.GetValueText(3), QStringLiteral("5"));
    EXPECT_TRUE(v.IsBlank(2));
    EXPECT_TRUE(v.IsFiltered(1));
}

TEST_F(MultipleVariable, EnterTextIsKeptUnchanged)
{
    TVariableMultiple v(QStringLiteral("M"));
    // The enter text is kept verbatim, so a single space is not reduced to empty.
    v.SetEnterValue(QStringLiteral(" "));
    EXPECT_EQ(v.GetEnterValue(), QStringLiteral(" "));
    v.SetEnterValue(QStringLiteral("1;2"));
    EXPECT_EQ(v.GetEnterValue(), QStringLiteral("1;2"));
}

TEST_F(MultipleVariable, UndefinedCodesAreKeptWhenNoneIsDefined)
{
    TVariableMultiple v(QStringLiteral("M"));
    // With no codes defined, the input comes back unchanged, including parts that do not parse
    // such as "x".
    EXPECT_EQ(v.KeepDefinedCodes(QStringLiteral("1;9;x")), QStringLiteral("1;9;x"));
}

TEST_F(MultipleVariable, LabelsOfARecordWithoutCodesAreItsText)
{
    TVariableMultiple v(QStringLiteral("M"));
    v.AppendFromText(QStringLiteral("1;3"));
    v.AppendFromText(QStringLiteral("a;b"));
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("1;3"));
    // Without defined codes, FindCodes returns an empty list and the label falls back to the
    // stored line, whether or not that line parses.
    EXPECT_EQ(v.FindCodes(1)->Count(), 0);
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("a;b"));
}

TEST_F(MultipleVariable, EnsureCountAddsEmptyLines)
{
    TVariableMultiple v(QStringLiteral("M"));
    for (int i = 0; i < 3; ++i)
        v.AppendFromText(QStringLiteral("1"));
    // EnsureCount returns true only when it adds records. A smaller target such as 2 returns false
    // and never shrinks the column.
    EXPECT_TRUE(v.EnsureCount(5));
    EXPECT_EQ(v.RecordCount(), 5);
    EXPECT_EQ(v.GetStoredText(4), QString());
    EXPECT_FALSE(v.EnsureCount(5));
    EXPECT_FALSE(v.EnsureCount(2));
    EXPECT_EQ(v.RecordCount(), 5);
}

TEST_F(MultipleVariable, RecordOperationsOnLines)
{
    TVariableMultiple v(QStringLiteral("M"));
    // AppendFromText returns the new record count. Unlike SetValueFromText, it keeps a lone "," as
    // typed instead of storing "&".
    EXPECT_EQ(v.AppendFromText(QStringLiteral("1")), 1);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("2")), 2);
    EXPECT_EQ(v.AppendFromText(QStringLiteral(",")), 3);
    EXPECT_EQ(v.GetStoredText(2), QStringLiteral(","));
    v.InsertFromText(1, QStringLiteral("9"));
    EXPECT_EQ(v.Lines(), QStringList({"1", "9", "2", ","}));
    // Inserting at 6 when there are 4 records first pads records 4 and 5 with empty lines, so the
    // count becomes 7.
    v.InsertFromText(6, QStringLiteral("4"));
    EXPECT_EQ(v.Lines(), QStringList({"1", "9", "2", ",", "", "", "4"}));
    // A negative insert index, deleting index 7 (equal to the count) and deleting -1 are all
    // ignored.
    v.InsertFromText(-1, QStringLiteral("4"));
    v.DeleteRecord(7);
    v.DeleteRecord(-1);
    EXPECT_EQ(v.RecordCount(), 7);
    // Deleting record 3 removes ","; the following call then removes the two empty padding lines
    // now at 3 and 4.
    v.DeleteRecord(3);
    v.DeleteRecords(3, 4);
    EXPECT_EQ(v.Lines(), QStringList({"1", "9", "2", "4"}));
    // Exchanging with index 5 in a 4-record column first pads records 4 and 5 with empty lines.
    // The swap then moves "1" to index 5 and an empty line to index 0.
    v.ExchangeRecords(0, 5);
    EXPECT_EQ(v.Lines(), QStringList({"", "9", "2", "4", "", "1"}));
    v.ExchangeRecords(-1, 2);
    // A negative exchange index is ignored. The delete is clipped to the existing records, so it
    // removes indices 4 and 5 only.
    v.DeleteRecords(4, 99);
    EXPECT_EQ(v.Lines(), QStringList({"", "9", "2", "4"}));
    // For this kind SetRecordCount only shrinks: asking for 10 leaves 4 records, while asking for
    // 1 truncates.
    v.SetRecordCount(10);
    EXPECT_EQ(v.RecordCount(), 4);
    v.SetRecordCount(1);
    EXPECT_EQ(v.RecordCount(), 1);
    v.ClearValues();
    EXPECT_EQ(v.RecordCount(), 0);
}

TEST_F(MultipleVariable, DefinitionRecordTailWithoutData)
{
    TVariableMultiple v(QStringLiteral("M"));
    v.ExcludedCodes().Add(7);
    v.MultOptionC = 1;
    v.AppendFromText(QStringLiteral("1;3;5"));
    // Written without data, the tail ends in a zero record count even though a line was appended.
    // The excluded list is written as its count followed by its codes.
    EXPECT_EQ(TailOf(v, false).toHex(), QByteArray("00000000"         // enter text
                                                   "010000002b"       // "+"
                                                   "0100000026"       // "&"
                                                   "010000002d"       // "-"
                                                   "00000000"         // blank
                                                   "0100000007000000" // excluded: [7]
                                                   "000001"           // options
                                                   "00000000"));      // no records
}

TEST_F(MultipleVariable, DefinitionRecordWritesLinesWithSemicolons)
{
    // With ',' as the list separator, lines built from lists use ',' in memory. The stream,
    // however, holds ';' and ends each line with CR LF. Reading back under the same settings gives
    // "1,2" again.
    UseListSeparator(QLatin1Char(','));
    TVariableMultiple v(QStringLiteral("M"));
    v.SetValueList(0, ListOf({1, 2}));
    v.SetValueFromText(1, QStringLiteral("+"));
    EXPECT_EQ(v.GetStoredText(0), QStringLiteral("1,2"));
    EXPECT_EQ(Codes(*v.GetValueList(0)), (std::vector<std::int32_t>{1, 2}));
    const QByteArray tail = TailOf(v, true);
    // The byte count is 8: five bytes for "1;2" CR LF plus three for "+" CR LF.
    EXPECT_EQ(tail.right(4 + 4 + 8).toHex(), QByteArray("02000000"   // records
                                                        "08000000"   // bytes
                                                        "313b320d0a" // 1;2 CR LF
                                                        "2b0d0a"));  // + CR LF

    ByteWriter out;
    v.SaveToStream(out, true);
    TVariableMultiple back(QStringLiteral("N"));
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    // atEnd confirms that LoadFromStream consumes exactly what SaveToStream wrote.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.Lines(), QStringList({"1,2", "+"}));
}

TEST_F(MultipleVariable, DefinitionRecordReadsBackWithAndWithoutData)
{
    TVariableMultiple v(QStringLiteral("M"));
    v.SetEnterValue(QStringLiteral("1"));
    v.SetNsCode(QStringLiteral("99"));
    v.ExcludedCodes().Add(4);
    v.ExcludedCodes().Add(5);
    v.MultOptionA = 1;
    v.SetValueList(0, ListOf({1, 3, 5}));
    v.SetValueFromText(1, QStringLiteral("99"));
    ByteWriter out;
    v.SaveToStream(out, true);

    TVariableMultiple back(QStringLiteral("N"));
    back.ExcludedCodes().Add(8);
    back.AppendFromText(QStringLiteral("old"));
    ByteReader in(out.data());
    // Loading with data replaces the target's excluded list and its lines, so code 8 and "old" are
    // gone. The line "99" shows as "+" because ns was remapped to 99.
    back.LoadFromStream(in, true);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.GetEnterValue(), QStringLiteral("1"));
    EXPECT_FALSE(back.StandardCodes());
    EXPECT_EQ(Codes(back.ExcludedCodes()), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(back.MultOptionA, 1);
    EXPECT_EQ(back.Lines(), QStringList({"1;3;5", "99"}));
    EXPECT_EQ(back.GetValueText(1), QStringLiteral("+"));

    TVariableMultiple other(QStringLiteral("O"));
    other.AppendFromText(QStringLiteral("2"));
    ByteReader again(out.data());
    // Loading without data takes the definition and keeps the target's own line "2". The stream
    // written with data is still read to its end.
    other.LoadFromStream(again, false);
    EXPECT_TRUE(again.atEnd());
    EXPECT_EQ(other.Lines(), QStringList({"2"}));
    EXPECT_EQ(other.GetNsCode(), QStringLiteral("99"));

    for (const int cut : {1, 9, 14}) {
        TVariableMultiple damaged(QStringLiteral("D"));
        // Streams cut short by 1, 9 or 14 bytes must throw EVariableReadError.
        ByteReader short_(out.data().chopped(cut));
        EXPECT_THROW(damaged.LoadFromStream(short_, true), EVariableReadError) << cut;
    }
}

TEST_F(MultipleVariable, CodesOfARecordAreFoundOnceInOrderOfFinding)
{
    TVariableMultiple v(QStringLiteral("M"));
    // "Uno" covers 1 and "Medio" covers 3 to 5. In "5;1;3;8", 5 finds Medio (index 1) and 1 finds
    // Uno (index 0). The 3 adds nothing because Medio is already found, and 8 matches no code.
    // That gives {1, 0} and the labels "Medio;Uno".
    ASSERT_TRUE(v.AddCode(QStringLiteral("Uno"), QStringLiteral("1")));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Medio"), QStringLiteral("3_5")));
    v.AppendFromText(QStringLiteral("5;1;3;8"));
    v.AppendFromText(QStringLiteral("8"));
    EXPECT_EQ(Codes(*v.FindCodes(0)), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("Medio;Uno"));
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("8"));
    // Undefined codes are dropped. When none would remain, as with "9;x", the input is returned
    // unchanged.
    EXPECT_EQ(v.KeepDefinedCodes(QStringLiteral("1;9;x")), QStringLiteral("1"));
    EXPECT_EQ(v.KeepDefinedCodes(QStringLiteral("9;x")), QStringLiteral("9;x"));
}
