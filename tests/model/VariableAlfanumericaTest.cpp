/*
 * Checks the text variable kind through its public methods. It covers defaults taken from a scoped
 * defaults source, storing and reading lines by record, and recognising the special-answer signs
 * and the variable's own special texts. It also covers setters that refuse another slot's sign,
 * record editing, and saving to and loading from a byte stream. Every test builds its own
 * variables, so no state passes between tests. ExpectSpecialAnswers and TailOf come from the
 * shared test support.
 */
#include "model/kinds/VariableAlfanumerica.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"

#include "support/VariableTestSupport.h"

#include <gtest/gtest.h>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::test::ExpectSpecialAnswers;
using vexaldrin::test::TailOf;

namespace {

class TextVariable : public ::testing::Test
{
protected:
};

} // namespace

TEST_F(TextVariable, NewVariableHasItsKindsDefaults)
{
    // The defaults source is in effect only while this object lives, so the variable below must be
    // built inside its scope to pick up the entered text.
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.IntGra = QStringLiteral("sin dato");
        return d;
    });
    TVariableAlfanumerica v(QStringLiteral("nombre"));
    EXPECT_EQ(v.GetName(), QStringLiteral("NOMBRE"));
    EXPECT_EQ(v.GetKind(), 5);
    EXPECT_EQ(v.GetValueKind(), 5);
    EXPECT_EQ(v.GetExprClass(), 5);
    EXPECT_TRUE(v.IsEnteredByUser());
    EXPECT_TRUE(v.HasStoredValues());
    EXPECT_EQ(v.Length1, 150);
    EXPECT_EQ(v.GetEnterValue(), QStringLiteral("sin dato"));
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("&"));
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(v.GetBlankCode(), QString());
    // A new text variable reports a stored count of 0, where a new date variable reports -1.
    EXPECT_EQ(v.RecordCount(), 0);
    EXPECT_EQ(v.GetStoredCount(), 0);
}

TEST_F(TextVariable, StoringPastTheEndAddsEmptyLinesAndWidens)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    // Storing at record 3 of an empty column first adds records 0 to 2 as empty lines, so the
    // count becomes 4.
    v.SetValue(3, QStringLiteral("Barcelona y su comarca"));
    ASSERT_EQ(v.RecordCount(), 4);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(v.GetValue(r), QString()) << r;
    EXPECT_EQ(v.GetValueText(3), QStringLiteral("Barcelona y su comarca"));
    EXPECT_EQ(v.GetStoredText(3), QStringLiteral("Barcelona y su comarca"));
    // Width grows on this path, while appending a 24-character line in RecordOperationsOnLines
    // leaves it at 32.
    EXPECT_EQ(v.Width, 154);
    // A comma is kept as plain text here, whereas the date kind refuses it.
    v.SetValueFromText(1, QStringLiteral(","));
    EXPECT_EQ(v.GetValue(1), QStringLiteral(","));
    // A negative record is ignored, and a read past the end yields the empty string.
    v.SetValue(-1, QStringLiteral("x"));
    EXPECT_EQ(v.RecordCount(), 4);
    EXPECT_EQ(v.GetValue(9), QString());
}

TEST_F(TextVariable, SignsAndTheVariablesOwnTextsCountAsSpecialAnswers)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    for (const char *line : {"", "+", "&", "-", "NS", "hola"})
        v.AppendFromText(QString::fromUtf8(line));
    // Rows follow record order: the empty line is blank, each sign answers its own slot, and
    // neither "NS" nor "hola" is special yet.
    ExpectSpecialAnswers(v, {
                                // filtered, ns, nc, blank, special
                                {false, false, false, true, true},
                                {false, true, false, false, true},
                                {false, false, true, false, true},
                                {true, false, false, false, true},
                                {false, false, false, false, false},
                                {false, false, false, false, false},
                            });
    // Once "NS" is the don't-know text, record 4 answers IsNs but not IsSpecial, the "+" sign
    // still answers IsNs, and the stored text is shown as typed.
    v.SetNsCode(QStringLiteral("NS"));
    EXPECT_TRUE(v.IsNs(4));
    EXPECT_FALSE(v.IsSpecial(4));
    EXPECT_TRUE(v.IsNs(1));
    EXPECT_EQ(v.GetValueText(4), QStringLiteral("NS"));

    // "&" is the no-answer sign, so the setter refuses it and "NS" stays.
    v.SetNsCode(QStringLiteral("&"));
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("NS"));
    // An empty don't-know text is accepted, so the empty record 0 then counts as both don't-know
    // and blank.
    v.SetNsCode(QString());
    EXPECT_TRUE(v.IsNs(0));
    EXPECT_TRUE(v.IsBlank(0));
}

TEST_F(TextVariable, SpecialTextSettersIgnoreTheOtherSigns)
{
    // Pairs each setter with its getter through member pointers, so one loop checks all four
    // slots.
    struct Case
    {
        void (TVariableAlfanumerica::*set)(const QString &);
        QString (TVariableAlfanumerica::*get)() const;
        const char *ignored[2];
        const char *taken;
    };
    // Each slot refuses two other slots' signs, yet the blank slot accepts "+" and the no-answer
    // slot accepts the empty text.
    const Case cases[] = {
        {&TVariableAlfanumerica::SetFilteredCode,
         &TVariableAlfanumerica::GetFilteredCode,
         {"&", "+"},
         "FILT"},
        {&TVariableAlfanumerica::SetBlankCode,
         &TVariableAlfanumerica::GetBlankCode,
         {"&", "-"},
         "+"},
        {&TVariableAlfanumerica::SetNsCode, &TVariableAlfanumerica::GetNsCode, {"&", "-"}, "NS"},
        {&TVariableAlfanumerica::SetNcCode, &TVariableAlfanumerica::GetNcCode, {"+", "-"}, ""},
    };
    for (const Case &c : cases) {
        // A fresh variable per case keeps one slot's accepted text from affecting the next case.
        TVariableAlfanumerica v(QStringLiteral("T"));
        const QString before = (v.*c.get)();
        for (const char *text : c.ignored) {
            (v.*c.set)(QString::fromUtf8(text));
            EXPECT_EQ((v.*c.get)(), before) << text;
        }
        (v.*c.set)(QString::fromUtf8(c.taken));
        EXPECT_EQ((v.*c.get)(), QString::fromUtf8(c.taken));
    }
}

TEST_F(TextVariable, EnterTextTakesSignsAndTurnsABlankIntoNothing)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    // A lone space is stored as the empty text while signs and words pass through; the same
    // variable is reused, so each case overwrites the last.
    const std::pair<const char *, const char *> cases[] = {
        {"+", "+"}, {"&", "&"}, {"-", "-"}, {" ", ""}, {"", ""}, {"ninguno", "ninguno"},
    };
    for (const auto &[typed, kept] : cases) {
        v.SetEnterValue(QString::fromUtf8(typed));
        EXPECT_EQ(v.GetEnterValue(), QString::fromUtf8(kept)) << typed;
    }
}

TEST_F(TextVariable, LabelsOfALineWithoutCodesAreTheLine)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    v.AppendFromText(QStringLiteral("rojo"));
    // With no codes, FindCodes still returns a list, empty here, and the label falls back to the
    // line itself.
    EXPECT_EQ(v.FindCodes(0)->Count(), 0);
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("rojo"));
}

TEST_F(TextVariable, RecordOperationsOnLines)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    EXPECT_EQ(v.AppendFromText(QStringLiteral("una línea bastante larga")), 1);
    EXPECT_EQ(v.Width, 32);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("b")), 2);
    v.InsertFromText(0, QStringLiteral("c"));
    // With three records, inserting at 5 pads records 3 and 4 with empty lines; the insert at -1
    // is ignored.
    v.InsertFromText(5, QStringLiteral("d"));
    v.InsertFromText(-1, QStringLiteral("e"));
    EXPECT_EQ(v.Lines(), QStringList({"c", "una línea bastante larga", "b", "", "", "d"}));
    v.DeleteRecord(1);
    // Index 5 is past the last of five records and -2 is negative, so neither call removes
    // anything.
    v.DeleteRecord(5);
    v.DeleteRecord(-2);
    EXPECT_EQ(v.Lines(), QStringList({"c", "b", "", "", "d"}));
    // Exchanging with record 6 first extends the column to seven records, then swaps, so "b" ends
    // last and record 1 becomes empty.
    v.ExchangeRecords(1, 6);
    EXPECT_EQ(v.Lines(), QStringList({"c", "", "", "", "d", "", "b"}));
    // The negative exchange is ignored; DeleteRecords(1, 3) removes the inclusive range 1 to 3.
    v.ExchangeRecords(-1, 0);
    v.DeleteRecords(1, 3);
    EXPECT_EQ(v.Lines(), QStringList({"c", "d", "", "b"}));
    // A reversed range and a negative start both leave the four records in place.
    v.DeleteRecords(2, 1);
    v.DeleteRecords(-1, 1);
    EXPECT_EQ(v.RecordCount(), 4);
    v.SetRecordCount(2);
    EXPECT_EQ(v.Lines(), QStringList({"c", "d"}));
    // Growing the count is ignored for text, and ResizeTo200 also leaves 2 records, unlike the
    // logical and date kinds, which pad.
    v.SetRecordCount(5);
    EXPECT_EQ(v.RecordCount(), 2);
    v.ResizeTo200();
    EXPECT_EQ(v.RecordCount(), 2);
    v.ClearValues();
    EXPECT_EQ(v.RecordCount(), 0);
}

TEST_F(TextVariable, DefinitionRecordTailWithAndWithoutData)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    v.SetNsCode(QStringLiteral("NS"));
    v.AppendFromText(QStringLiteral("año"));
    v.AppendFromText(QString());
    // Each text is preceded by a four-byte little-endian length, so "NS" gets 02000000 and then
    // its two bytes.
    const QByteArray texts = "00000000"     // enter text
                             "00000000"     // blank
                             "020000004e53" // NS
                             "0100000026"   // &
                             "010000002d";  // -
    // Without data the tail ends in two zero fields; with data they hold the line count 2 and the
    // length 7 of the 14-hex-digit block that follows.
    EXPECT_EQ(TailOf(v, false).toHex(), texts + "00000000" + "00000000");
    EXPECT_EQ(TailOf(v, true).toHex(), texts + "02000000" + "07000000" + "61f16f0d0a0d0a");
}

TEST_F(TextVariable, DefinitionRecordReadsBackWithAndWithoutData)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    v.SetEnterValue(QStringLiteral("nada"));
    v.SetBlankCode(QStringLiteral("NADA"));
    v.SetNcCode(QStringLiteral("NC"));
    v.SetFilteredCode(QStringLiteral("F"));
    for (const char *line : {"uno", "", "dos\ntres", "+"})
        v.AppendFromText(QString::fromUtf8(line));
    ByteWriter out;
    v.SaveToStream(out, true);

    TVariableAlfanumerica back(QStringLiteral("U"));
    // The loaded lines replace the "old" line rather than being added after it.
    back.AppendFromText(QStringLiteral("old"));
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    // atEnd shows every written byte was consumed, including the line with an embedded newline.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.Lines(), QStringList({"uno", "", "dos\ntres", "+"}));
    EXPECT_EQ(back.GetEnterValue(), QStringLiteral("nada"));
    EXPECT_EQ(back.GetBlankCode(), QStringLiteral("NADA"));
    EXPECT_EQ(back.GetNcCode(), QStringLiteral("NC"));
    EXPECT_EQ(back.GetFilteredCode(), QStringLiteral("F"));

    // Written without data, read back: no lines, the texts intact.
    ByteWriter bare;
    v.SaveToStream(bare, false);
    TVariableAlfanumerica empty(QStringLiteral("E"));
    ByteReader in2(bare.data());
    // Loading with data from a stream saved without data yields zero records but still takes the
    // texts.
    empty.LoadFromStream(in2, true);
    EXPECT_TRUE(in2.atEnd());
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(empty.GetBlankCode(), QStringLiteral("NADA"));

    // Read without data, our own lines stay.
    TVariableAlfanumerica other(QStringLiteral("O"));
    other.AppendFromText(QStringLiteral("mío"));
    ByteReader again(out.data());
    // Loading without data still reads past the stored lines, as atEnd shows, but keeps this
    // variable's own line.
    other.LoadFromStream(again, false);
    EXPECT_TRUE(again.atEnd());
    EXPECT_EQ(other.Lines(), QStringList({"mío"}));

    TVariableAlfanumerica damaged(QStringLiteral("D"));
    // Dropping the last two bytes makes the line block short, which must raise EVariableReadError.
    ByteReader cut(out.data().chopped(2));
    EXPECT_THROW(damaged.LoadFromStream(cut, true), EVariableReadError);
}

TEST_F(TextVariable, SpecialTextsOutsideTheCodePageAreRecognisedUntilSaved)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    // Before saving, the omega line matches the don't-know text exactly and "?" does not.
    v.SetNsCode(QStringLiteral("\u03a9"));
    v.AppendFromText(QStringLiteral("\u03a9"));
    v.AppendFromText(QStringLiteral("?"));
    EXPECT_TRUE(v.IsNs(0));
    EXPECT_FALSE(v.IsNs(1));
    EXPECT_EQ(v.GetValue(0), QStringLiteral("\u03a9"));

    ByteWriter out;
    v.SaveToStream(out, true);
    TVariableAlfanumerica back(QStringLiteral("U"));
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    // Characters outside the stream's code page come back as "?", so after loading both lines
    // equal the don't-know text and both answer IsNs.
    EXPECT_EQ(back.GetNsCode(), QStringLiteral("?"));
    EXPECT_EQ(back.Lines(), QStringList({"?", "?"}));
    EXPECT_TRUE(back.IsNs(0));
    EXPECT_TRUE(back.IsNs(1));
}

TEST_F(TextVariable, CodeLabelsNameTheCodesOfTheWholeText)
{
    TVariableAlfanumerica v(QStringLiteral("T"));
    // The quoted condition matches only the whole text, so "rojo claro" gets no label and falls
    // back to its own text.
    ASSERT_TRUE(v.AddCode(QStringLiteral("Color rojo"), QStringLiteral("\"rojo\"")));
    v.AppendFromText(QStringLiteral("rojo"));
    v.AppendFromText(QStringLiteral("rojo claro"));
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("Color rojo"));
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("rojo claro"));
}
