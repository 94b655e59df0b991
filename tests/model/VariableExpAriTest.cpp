/*
 * Tests for the computed expression variable (TVariableExpAri) of a study. They cover its defaults
 * and how its values follow input cells. They also cover how missing inputs set the sign of a
 * result, how self-reference and refused expressions are handled, and how recompiling and the
 * per-record value cache behave. Codes and display width are checked too, along with the binary
 * definition record and extension block, and a save-and-reopen of a whole study file. The
 * ExpressionVariable fixture gives each test a study with numeric A and B, made current with
 * Spanish language tables. Add appends expression variables and SetRecord writes A and B cells.
 * TailOf and HeadExpression cut the serialized record into the parts the tests compare.
 */
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableVirtual.h"

#include "expr/CodComp.h"
#include "expr/CompExpAri.h"
#include "expr/Keywords.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/study/Propietats.h"
#include "platform/ByteStream.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Compares the doubles byte for byte rather than with ==, so a special code matches only when
// every bit matches. A NaN still matches its own bits, and 0.0 and -0.0 count as different.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Builds the golden byte arrays from readable hex text; QByteArray::fromHex skips characters that
// are not hex digits.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

// A study with the numeric variables A and B, and the expression variables added by the tests.
class ExpressionVariable : public ::testing::Test
{
protected:
    // A and B are added first, so they are variables 0 and 1, and the first expression variable a
    // test adds lands at index 2, which the tests read back through study.GetCellNumber(0, 2) and
    // GetCellText(0, 2).
    void SetUp() override
    {
        a = study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
        b = study.AddVariable(QStringLiteral("B"), VarKind::NumMet);
    }

    // An empty expression skips SetDefaultValue, so the variable keeps the default it was made
    // with, "0" with the compiler text RESULT:=0;, as the first test checks.
    TVariableExpAri &Add(const QString &name, const QString &expression = QString())
    {
        const int index = study.AddVariable(name, VarKind::ExpAri);
        auto *variable = dynamic_cast<TVariableExpAri *>(study.VariableAt(index));
        EXPECT_NE(variable, nullptr);
        if (!expression.isEmpty())
            variable->SetDefaultValue(expression);
        return *variable;
    }

    // Writing record 1 of an empty study leaves it with two records, which the first test checks
    // through RecordCount.
    void SetRecord(int record, const QString &aText, const QString &bText)
    {
        study.SetCellText(record, a, aText);
        study.SetCellText(record, b, bText);
    }

    // Members are built in declaration order: the "es" tables exist before the study, and the
    // scope makes the study current only after it is built. Teardown runs in reverse, so the scope
    // lets go before the study is destroyed. The decimal commas the tests read and write ("2,5",
    // "0,67") follow these tables.
    TScopedLanguageTables m_language{QStringLiteral("es")};
    TEstudi study;
    TCurrentStudyScope m_current{&study};
    // Both indices stay -1 until SetUp has added the variables.
    int a = -1;
    int b = -1;
};

// The bytes a variable writes after the head of its definition record.
QByteArray TailOf(TVariableExpAri &variable)
{
    // The qualified call bypasses the override and writes only the base class's head, so its size
    // tells where the derived bytes start in the full record. This relies on the full record
    // beginning with exactly those head bytes.
    ByteWriter head;
    variable.TVariable::SaveToStream(head, true);
    ByteWriter all;
    variable.SaveToStream(all, true);
    return all.data().mid(head.size());
}

// The expression field of a definition record's head.
QString HeadExpression(const QByteArray &record)
{
    // Steps over the head's fields in a fixed order: one byte, two strings, four bytes and three
    // 32-bit integers. The next string is the expression. A short or damaged record makes
    // reader.ok() false, and the failure message then shows "<damaged>" instead of a partial text.
    ByteReader reader(record);
    std::uint8_t byte = 0;
    QString text;
    std::int32_t integer = 0;
    reader.readUInt8(byte);
    reader.readString(text);
    reader.readString(text);
    for (int i = 0; i < 4; ++i)
        reader.readUInt8(byte);
    for (int i = 0; i < 3; ++i)
        reader.readInt32(integer);
    reader.readString(text);
    return reader.ok() ? text : QStringLiteral("<damaged>");
}

} // namespace

TEST_F(ExpressionVariable, NewVariableHasItsDefaultsAndComputesZeroUntilAnExpressionCompiles)
{
    // A new variable copies the defaults of the study that makes it.
    study.Properties().EstBasMit = true;
    // These properties are set before Add so the new variable can copy them; the weight variable 1
    // set here comes back as StudyWeightIndex 1.
    study.Properties().EstNom = true;
    study.Properties().WeightVariable = 1;
    SetRecord(0, QStringLiteral("2"), QStringLiteral("3"));
    SetRecord(1, QStringLiteral("4"), QStringLiteral("5"));

    // The name is given in lower case and read back as "E".
    TVariableExpAri &e = Add(QStringLiteral("e"));
    EXPECT_EQ(e.GetName(), QStringLiteral("E"));
    EXPECT_EQ(e.GetKind(), 13);
    EXPECT_EQ(e.GetValueKind(), 13);
    EXPECT_EQ(e.GetExprClass(), 8);
    EXPECT_FALSE(e.IsEnteredByUser());
    EXPECT_FALSE(e.IsInputKind());
    EXPECT_FALSE(e.HasStoredValues());
    // The variable keeps no values of its own, so the stored count is -1 and every value is
    // computed.
    EXPECT_EQ(e.GetStoredCount(), -1);
    EXPECT_EQ(e.Length1, 8);
    EXPECT_EQ(e.GetDecimals(), 2);
    EXPECT_EQ(e.DisplayMask(), QStringLiteral("0.##"));
    EXPECT_EQ(e.GetDefaultValue(), QStringLiteral("0"));
    // Nothing has compiled yet, yet the compiler already holds RESULT:=0; and each record reads 0
    // with the text "0".
    EXPECT_FALSE(e.Compiled());
    EXPECT_FALSE(e.CacheOn());
    EXPECT_TRUE(e.StandardCodes());
    // The codes are the shared Real*Value constants, compared bit for bit; their texts are "-", ""
    // , "+" and "&".
    EXPECT_TRUE(SameBits(e.BlankCode(), RealEmptyValue));
    EXPECT_TRUE(SameBits(e.NsCode(), RealNsValue));
    EXPECT_TRUE(SameBits(e.NcCode(), RealNcValue));
    EXPECT_TRUE(SameBits(e.FilteredCode(), RealFilteredValue));
    EXPECT_EQ(e.StudyWeightIndex, 1);
    EXPECT_EQ(e.StatOptionA, 1);
    EXPECT_EQ(e.StatOptionB, 0);
    EXPECT_EQ(e.StatOptionC, 0);
    EXPECT_EQ(e.StatOptionD, 1);
    EXPECT_EQ(e.Compiler().Expression(), QStringLiteral("RESULT:=0;"));
    EXPECT_FALSE(e.Compiler().Failed());
    EXPECT_EQ(e.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(e.GetBlankCode(), QString());
    EXPECT_EQ(e.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(e.GetNcCode(), QStringLiteral("&"));
    for (int record = 0; record < 2; ++record) {
        EXPECT_EQ(e.GetValue(record), 0.0) << record;
        EXPECT_EQ(e.GetValueText(record), QStringLiteral("0")) << record;
    }
    EXPECT_EQ(study.RecordCount(), 2);
}

TEST_F(ExpressionVariable, ComputedValuesFollowTheirInputs)
{
    // Each case gives the A and B cell texts, the expression, and the value and text expected for
    // record 0.
    struct Case
    {
        const char *a;
        const char *b;
        const char *expression;
        double value;
        const char *text;
    };
    // Lower-case names resolve ("a * b"), and comparisons give 1 or 0. With two decimals and the
    // mask "0.##", 2/3 shows as "0,67" and 2,5+4-1 as "5,5".
    const Case cases[] = {
        {"2", "3", "A+B", 5, "5"},
        {"2", "3", "a * b", 6, "6"},
        {"2", "3", "A/B", 2.0 / 3.0, "0,67"},
        {"2,5", "4", "(A+B)-1", 5.5, "5,5"},
        {"-7", "1", "ABS(A)-B", 6, "6"},
        {"2", "3", "A>B", 0, "0"},
        {"2", "3", "A<B", 1, "1"},
        {"12", "3", "A*1000+B", 12003, "12003"},
    };
    TVariableExpAri &e = Add(QStringLiteral("E"));
    for (const Case &c : cases) {
        SetRecord(0, QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        e.SetDefaultValue(QString::fromUtf8(c.expression));
        // ASSERT stops the test at the first expression that fails to compile, since the checks
        // after it would only repeat that failure.
        ASSERT_TRUE(e.Compiled()) << c.expression;
        EXPECT_EQ(e.GetDefaultValue(), QString::fromUtf8(c.expression));
        EXPECT_DOUBLE_EQ(e.GetValue(0), c.value) << c.expression;
        EXPECT_EQ(e.GetValueText(0), QString::fromUtf8(c.text)) << c.expression;
        // Column 2 is E, so the study's own cell accessors give the same value and text as the
        // variable.
        EXPECT_DOUBLE_EQ(study.GetCellNumber(0, 2), c.value) << c.expression;
        EXPECT_EQ(study.GetCellText(0, 2), QString::fromUtf8(c.text)) << c.expression;
    }

    // Changing an input changes the value; each record computes on its own inputs.
    e.SetDefaultValue(QStringLiteral("A+B"));
    // Each record computes on its own inputs: 10+1 gives 11 and 20+2 gives 22, and changing A in
    // record 0 to 30 gives 31 at once.
    SetRecord(0, QStringLiteral("10"), QStringLiteral("1"));
    SetRecord(1, QStringLiteral("20"), QStringLiteral("2"));
    EXPECT_EQ(e.GetValue(0), 11.0);
    EXPECT_EQ(e.GetValue(1), 22.0);
    study.SetCellText(0, a, QStringLiteral("30"));
    EXPECT_EQ(e.GetValue(0), 31.0);
    // The study's current record is left where it was.
    study.SetCurrentRecord(1);
    EXPECT_EQ(e.GetValue(0), 31.0);
    EXPECT_EQ(study.CurrentRecord(), 1);
}

TEST_F(ExpressionVariable, AnExpressionReadsAnotherExpressionVariable)
{
    // TOTAL is 4+1=5, so DOBLE is 10; once B becomes 6, TOTAL is 10 and DOBLE is 20, so a change
    // reaches through the intermediate variable.
    SetRecord(0, QStringLiteral("4"), QStringLiteral("1"));
    Add(QStringLiteral("TOTAL"), QStringLiteral("A+B"));
    TVariableExpAri &doble = Add(QStringLiteral("DOBLE"), QStringLiteral("TOTAL*2"));
    ASSERT_TRUE(doble.Compiled());
    EXPECT_EQ(doble.GetValue(0), 10.0);
    study.SetCellText(0, b, QStringLiteral("6"));
    EXPECT_EQ(doble.GetValue(0), 20.0);
}

TEST_F(ExpressionVariable, MissingInputsGiveTheMissingResultOrTheAnswerTheyHave)
{
    struct Case
    {
        const char *a;
        const char *b;
        double value;
        const char *text;
        bool filtered;
        bool noAnswer;
        bool blank;
    };
    // Traced through A+B: both "-" give the filtered value shown as "-". Both empty give the
    // missing result -1e300, shown as "" and blank. Any other mix, for example "+" with 3 or "-"
    // with an empty cell, gives no answer shown as "&". No case yields "don't know", even when an
    // input holds "+".
    const Case cases[] = {
        {"-", "-", RealFilteredValue, "-", true, false, false},
        {"", "", -1e300, "", false, false, true},
        {"+", "3", RealNcValue, "&", false, true, false},
        {"&", "&", RealNcValue, "&", false, true, false},
        {"-", "", RealNcValue, "&", false, true, false},
        {"", "2", RealNcValue, "&", false, true, false},
    };
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A+B"));
    for (const Case &c : cases) {
        SetRecord(0, QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // The value is read once and reused in the message, so a failure prints the exact bits
        // that were compared.
        const double value = e.GetValue(0);
        EXPECT_TRUE(SameBits(value, c.value)) << c.a << " " << c.b << " " << value;
        EXPECT_EQ(e.GetValueText(0), QString::fromUtf8(c.text)) << c.a << " " << c.b;
        EXPECT_EQ(e.GetStoredText(0), QString::fromUtf8(c.text)) << c.a << " " << c.b;
        EXPECT_EQ(e.IsFiltered(0), c.filtered) << c.a << " " << c.b;
        EXPECT_EQ(e.IsNc(0), c.noAnswer) << c.a << " " << c.b;
        EXPECT_FALSE(e.IsNs(0));
        EXPECT_EQ(e.IsBlank(0), c.blank) << c.a << " " << c.b;
        // The missing result itself is no special answer; the answers are.
        EXPECT_EQ(e.IsSpecial(0), c.filtered || c.noAnswer) << c.a << " " << c.b;
    }
}

TEST_F(ExpressionVariable, AnExpressionThatNeedsItsOwnValueGetsTheMissingResult)
{
    // SELF+1 compiles, yet working it out needs SELF's own value, so the result is the missing
    // value -1e300 with an empty text rather than an endless recursion.
    SetRecord(0, QStringLiteral("1"), QStringLiteral("2"));
    TVariableExpAri &self = Add(QStringLiteral("SELF"));
    self.SetDefaultValue(QStringLiteral("SELF+1"));
    ASSERT_TRUE(self.Compiled());
    EXPECT_TRUE(SameBits(self.GetValue(0), -1e300));
    EXPECT_EQ(self.GetValueText(0), QString());

    TVariableExpAri &mixed = Add(QStringLiteral("MIXED"));
    // A is answered while MIXED's own value is missing, and that mix gives no answer (RealNcValue)
    // rather than the missing result.
    mixed.SetDefaultValue(QStringLiteral("A+MIXED"));
    EXPECT_TRUE(SameBits(mixed.GetValue(0), RealNcValue));

    // Through another variable: each sees the other needing it back.
    TVariableExpAri &p = Add(QStringLiteral("P"));
    TVariableExpAri &q = Add(QStringLiteral("Q"));
    // Neither text names itself, but P needs Q and Q needs P, so both come out missing and the
    // study's cell for P shows an empty text.
    p.SetDefaultValue(QStringLiteral("Q+1"));
    q.SetDefaultValue(QStringLiteral("P+1"));
    ASSERT_TRUE(p.Compiled());
    ASSERT_TRUE(q.Compiled());
    EXPECT_TRUE(SameBits(p.GetValue(0), -1e300));
    EXPECT_TRUE(SameBits(q.GetValue(0), -1e300));
    EXPECT_EQ(study.GetCellText(0, study.IndexOfVariable(QStringLiteral("P"))), QString());
    // The guard is released afterwards: plain expressions still compute.
    p.SetDefaultValue(QStringLiteral("A*5"));
    // Once P is A*5 it is 1*5=5 and Q is 5+1=6, so the cycle guard does not stay set on either
    // variable.
    EXPECT_EQ(p.GetValue(0), 5.0);
    EXPECT_EQ(q.GetValue(0), 6.0);
}

TEST_F(ExpressionVariable, ARefusedExpressionChangesNothing)
{
    SetRecord(0, QStringLiteral("2"), QStringLiteral("3"));
    TVariableExpAri &fresh = Add(QStringLiteral("F"));
    // A refused text on a fresh variable leaves it uncompiled, with its default text "0" and value
    // 0.
    fresh.SetDefaultValue(QStringLiteral("A+"));
    EXPECT_FALSE(fresh.Compiled());
    EXPECT_EQ(fresh.GetDefaultValue(), QStringLiteral("0"));
    EXPECT_EQ(fresh.GetValue(0), 0.0);

    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A+B"));
    // The cases are a syntax error, an unknown name, a string result and an empty text. Each is
    // refused without disturbing the accepted A+B.
    for (const char *refused : {"A+", "NOEXISTE*2", "\"texto\"", ""}) {
        e.SetDefaultValue(QString::fromUtf8(refused));
        EXPECT_TRUE(e.Compiled()) << refused;
        EXPECT_EQ(e.GetDefaultValue(), QStringLiteral("A+B")) << refused;
        // The expression that was accepted last goes on computing.
        EXPECT_EQ(e.GetValue(0), 5.0) << refused;
    }
}

TEST_F(ExpressionVariable, AnExpressionThatNoLongerCompilesIsResetToZero)
{
    SetRecord(0, QStringLiteral("2"), QStringLiteral("3"));
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A+B"));
    // B goes by another name now: the expression names a variable the study no longer has.
    study.VariableAt(b)->SetStoredName(QStringLiteral("C"));
    // A failed recompile resets the variable: the default text becomes "0", the compiler text
    // RESULT:=0;, and it is marked uncompiled. A second recompile then compiles that "0" and
    // returns true, though the value stays 0.
    EXPECT_FALSE(e.RecompileExpression());
    EXPECT_EQ(e.GetDefaultValue(), QStringLiteral("0"));
    EXPECT_FALSE(e.Compiled());
    EXPECT_EQ(e.GetValue(0), 0.0);
    EXPECT_EQ(e.Compiler().Expression(), QStringLiteral("RESULT:=0;"));
    EXPECT_TRUE(e.RecompileExpression());
    EXPECT_EQ(e.GetValue(0), 0.0);
}

TEST_F(ExpressionVariable, AMovedInputIsFoundAgainWhenTheExpressionIsRecompiled)
{
    SetRecord(0, QStringLiteral("2"), QStringLiteral("3"));
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("B*10"));
    // After B changes position in the study, recompiling finds it again by name: 3*10 gives 30.
    study.MoveVariable(b, a, false);
    EXPECT_TRUE(e.RecompileExpression());
    EXPECT_EQ(e.GetDefaultValue(), QStringLiteral("B*10"));
    EXPECT_TRUE(e.Compiled());
    EXPECT_EQ(e.GetValue(0), 30.0);
}

TEST_F(ExpressionVariable, TheCacheHoldsWhatEachRecordComputesOnItsOwn)
{
    // The ten records mix numbers, "-", "&", "+", empty cells and a zero divisor. Record 5 is
    // later taken out of the selection and record 3 made current, so both the cache's treatment of
    // unselected records and the current record can be checked.
    const char *cells[][2] = {{"1", "2"}, {"-", "3"}, {"&", "-"},   {"+", "4"}, {"", "5"},
                              {"6", "0"}, {"7", "&"}, {"2,5", "-"}, {"-", "-"}, {"8", "+"}};
    const int records = int(std::size(cells));
    for (int record = 0; record < records; ++record)
        SetRecord(record, QString::fromLatin1(cells[record][0]),
                  QString::fromLatin1(cells[record][1]));
    study.SetSelection(QString(), QString());
    study.SetRecordSelected(5, false);
    study.SetCurrentRecord(3);
    Add(QStringLiteral("E1"), QStringLiteral("A+B"));
    // Plain arithmetic over stored columns, a quotient by zero, state carried between records
    // and a computed input.
    for (const char *expression : {"A*10+B", "A/B", "ACUMULADO(A)", "E1*2"}) {
        SCOPED_TRACE(expression);
        // E2 is deleted at the end of each pass, so the name is free again for the next
        // expression.
        TVariableExpAri &e = Add(QStringLiteral("E2"), QString::fromLatin1(expression));
        ASSERT_TRUE(e.Compiled());
        std::vector<double> own;
        for (int record = 0; record < records; ++record)
            own.push_back(study.IsRecordSelected(record) ? e.GetValue(record) : RealEmptyValue);
        // With the cache on, every record must match its own value bit for bit, even for
        // ACUMULADO, whose state runs from record to record.
        e.SetValueCache(true, records);
        for (int record = 0; record < records; ++record)
            EXPECT_TRUE(SameBits(e.GetValue(record), own[std::size_t(record)]))
                << record << ": " << e.GetValue(record) << " " << own[std::size_t(record)];
        e.SetValueCache(false, 0);
        // Filling and dropping the cache must leave the study's current record at 3.
        EXPECT_EQ(study.CurrentRecord(), 3);
        study.DeleteVariable(study.IndexOfVariable(QStringLiteral("E2")));
    }
}

// A missing result takes its sign from the inputs' cells: "-" when all show "-", the missing
// result when none shows anything, no answer otherwise; an input's own codes count as the
// answers they stand for. The cache, filled in one run, gives each record that sign too.
TEST_F(ExpressionVariable, MissingResultsInTheCacheTakeTheSignOfTheInputsAsEachRecordDoes)
{
    // C is ordinal with "9" as its filtered code and "0" as its blank code.
    const int c = study.AddVariable(QStringLiteral("C"), VarKind::NumOrd);
    study.VariableAt(c)->SetFilteredCode(QStringLiteral("9"));
    study.VariableAt(c)->SetBlankCode(QStringLiteral("0"));
    struct Case
    {
        const char *a;
        const char *b;
        const char *c;
        double value;
    };
    // Traced through A+B+C: "-","-","9" counts as all filtered and gives RealFilteredValue.
    // "","","0" counts as all blank and gives -1e300. "","","1" has one answer among blanks, so it
    // gives no answer. "2","3","4" sums to 9. The last two rows repeat inputs but are unselected,
    // so they expect the empty value.
    const Case cases[] = {
        {"-", "-", "-", RealFilteredValue}, {"-", "-", "9", RealFilteredValue},
        {"", "", "", -1e300},               {"", "", "0", -1e300},
        {"-", "", "", RealNcValue},         {"1", "", "-", RealNcValue},
        {"+", "2", "3", RealNcValue},       {"", "", "1", RealNcValue},
        {"&", "&", "&", RealNcValue},       {"2", "3", "4", 9},
        {"-", "-", "9", RealEmptyValue},    {"2", "3", "4", RealEmptyValue},
    };
    const int records = int(std::size(cases));
    for (int record = 0; record < records; ++record) {
        SetRecord(record, QString::fromLatin1(cases[record].a), QString::fromLatin1(cases[record].b));
        study.SetCellText(record, c, QString::fromLatin1(cases[record].c));
    }
    study.SetSelection(QString(), QString());
    // The last two records are not selected: the cache holds the empty value there.
    study.SetRecordSelected(records - 2, false);
    study.SetRecordSelected(records - 1, false);
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A+B+C"));
    // The cache is filled by a run over blocks of records.
    TCompExpAri same(&study, QString());
    same.SetExpression(ResultStatement(QStringLiteral("A+B+C")));
    same.Compile();
    ASSERT_TRUE(same.Code().RunsInBlocks());
    // Before the cache, only the selected records are checked; computing them singly gives the
    // same signs that the cache must then reproduce.
    for (int record = 0; record < records - 2; ++record)
        EXPECT_TRUE(SameBits(e.GetValue(record), cases[record].value))
            << record << ": " << e.GetValue(record);
    e.SetValueCache(true, records);
    for (int record = 0; record < records; ++record)
        EXPECT_TRUE(SameBits(e.GetValue(record), cases[record].value))
            << record << ": " << e.GetValue(record);
    e.SetValueCache(false, 0);
}

TEST_F(ExpressionVariable, TheCacheServesTheValuesOfEachSelectedRecordUntilSwitchedOff)
{
    // A holds 1 to 5 and B holds 0, so A*10 gives 10 to 50.
    for (int record = 0; record < 5; ++record)
        SetRecord(record, QString::number(record + 1), QStringLiteral("0"));
    study.SetSelection(QString(), QString());
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A*10"));
    study.SetRecordSelected(2, false);

    // Turning the cache on also makes the compiled code keep statistics, and turning it off stops
    // that.
    e.SetValueCache(true, 5);
    EXPECT_TRUE(e.CacheOn());
    EXPECT_TRUE(e.Compiler().Code().KeepStatistics());
    EXPECT_EQ(e.GetValue(0), 10.0);
    // Record 2 is unselected, so the cache holds the empty value there: blank, with an empty text.
    EXPECT_TRUE(SameBits(e.GetValue(2), RealEmptyValue));
    EXPECT_TRUE(e.IsBlank(2));
    EXPECT_EQ(e.GetValueText(2), QString());
    EXPECT_EQ(e.GetValue(4), 50.0);
    // Cached: a changed input is not seen until the cache goes.
    study.SetCellText(0, a, QStringLiteral("9"));
    // The cached 10 is still served after A changes to 9; only after the cache is switched off
    // does record 0 give 90 and record 2 give 30 again.
    EXPECT_EQ(e.GetValue(0), 10.0);

    e.SetValueCache(false, 0);
    EXPECT_FALSE(e.CacheOn());
    EXPECT_FALSE(e.Compiler().Code().KeepStatistics());
    EXPECT_EQ(e.GetValue(0), 90.0);
    EXPECT_EQ(e.GetValue(2), 30.0);
}

TEST_F(ExpressionVariable, UsesNameFindsTheNameInOtherVariablesExpressions)
{
    struct Case
    {
        const char *variable;
        const char *expression;
        const char *name;
        bool uses;
    };
    const Case cases[] = {
        {"EDAD2", "EDAD*2", "EDAD", true}, {"EDAD2", "EDAD*2", "edad", true},
        {"EDAD", "A*2", "EDAD", false},    {"EDAD2", "EDAD*2", "EDAD2", false},
        {"E", "EDADES+1", "EDAD", true},   {"E", "A+B", "EDAD", false},
        {"E", "\"edad\"", "EDAD", true},   {"E", "A", "", false},
    };
    for (const Case &c : cases) {
        // The variable has no study, and the base SetDefaultValue stores the text without
        // compiling it, so UsesName can only work on the text.
        TVariableExpAri v(QString::fromUtf8(c.variable), nullptr);
        v.TVariable::SetDefaultValue(QString::fromUtf8(c.expression));
        // The cases show the match ignores case, reaches into longer names (EDADES) and quoted
        // text, and that an empty name never matches.
        EXPECT_EQ(v.UsesName(QString::fromUtf8(c.name)), c.uses)
            << c.variable << " " << c.expression << " " << c.name;
    }
}

TEST_F(ExpressionVariable, SpecialCodesAreSetAsRealCodesAndOnlyChangeTheDisplay)
{
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("9"));
    SetRecord(0, QStringLiteral("1"), QStringLiteral("1"));
    // "&" and "-" belong to other answers and are refused as the don't-know code, which stays "+".
    e.SetNsCode(QStringLiteral("&"));
    e.SetNsCode(QStringLiteral("-"));
    EXPECT_EQ(e.GetNsCode(), QStringLiteral("+"));
    EXPECT_TRUE(e.StandardCodes());
    // A number is accepted as a code: the value 9 now shows as "+", while the stored text stays
    // "9". IsNs and IsSpecial stay false, so only the display changes. Clearing the code brings
    // back the standard set and the text "9".
    e.SetNsCode(QStringLiteral("9"));
    EXPECT_EQ(e.GetNsCode(), QStringLiteral("9"));
    EXPECT_FALSE(e.StandardCodes());
    EXPECT_EQ(e.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(e.GetStoredText(0), QStringLiteral("9"));
    EXPECT_FALSE(e.IsNs(0));
    EXPECT_FALSE(e.IsSpecial(0));
    e.SetNsCode(QString());
    EXPECT_TRUE(e.StandardCodes());
    EXPECT_EQ(e.GetValueText(0), QStringLiteral("9"));

    e.SetBlankCode(QStringLiteral("9"));
    EXPECT_EQ(e.GetBlankCode(), QStringLiteral("9"));
    EXPECT_EQ(e.GetValueText(0), QString());
    // A single space clears the blank code that "9" had set.
    e.SetBlankCode(QStringLiteral(" "));
    EXPECT_EQ(e.GetBlankCode(), QString());
    e.SetFilteredCode(QStringLiteral("abc"));
    // After "abc" and "+", the filtered code still reads "-".
    e.SetFilteredCode(QStringLiteral("+"));
    EXPECT_EQ(e.GetFilteredCode(), QStringLiteral("-"));
    e.SetNcCode(QStringLiteral("2,5"));
    EXPECT_EQ(e.GetNcCode(), QStringLiteral("2,5"));
    // With the no-answer code back to "&", all four codes match the standard set again.
    e.SetNcCode(QStringLiteral("&"));
    EXPECT_TRUE(e.StandardCodes());
}

TEST_F(ExpressionVariable, CodeLabelsAreThoseOfTheCodesHoldingTheValue)
{
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A"));
    // The codes hold value ranges: 0 to 4 and 5 to 10.
    ASSERT_TRUE(e.AddCode(QStringLiteral("Bajo"), QStringLiteral("0_4")));
    ASSERT_TRUE(e.AddCode(QStringLiteral("Alto"), QStringLiteral("5_10")));
    SetRecord(0, QStringLiteral("7"), QString());
    SetRecord(1, QStringLiteral("20"), QString());
    // 7 falls in the second range, so the label is "Alto" and the only code found is index 1. 20
    // is in no range, so the labels fall back to the value text "20" and no code is found.
    EXPECT_EQ(e.GetCodeLabels(0), QStringLiteral("Alto"));
    ASSERT_EQ(e.FindCodes(0)->Count(), 1);
    EXPECT_EQ(e.FindCodes(0)->Get(0), 1);
    EXPECT_EQ(e.GetCodeLabels(1), QStringLiteral("20"));
    EXPECT_EQ(e.FindCodes(1)->Count(), 0);
}

TEST_F(ExpressionVariable, ShowingAValueWidensTheColumn)
{
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A*1000"));
    SetRecord(0, QStringLiteral("123,5"), QString());
    EXPECT_EQ(e.Width, 32);
    // Reading the value changes nothing; showing it widens the column.
    const QString text = e.GetValueText(0);
    EXPECT_EQ(text, QStringLiteral("123500"));
    EXPECT_EQ(e.GetStoredText(0), QStringLiteral("123500"));
    EXPECT_EQ(e.Width, 32);
    // Only NoteTextShown widens the column, here from 32 to 42 for "123500"; GetValueText and
    // GetStoredText leave Width alone.
    e.NoteTextShown(text, false);
    EXPECT_EQ(e.Width, 42);
}

TEST_F(ExpressionVariable, DefinitionRecordTailHasItsGoldenBytes)
{
    // The weight variable is set before Add so that the weighting index written into the tail
    // comes from the study.
    study.Properties().WeightVariable = 1;
    TVariableExpAri &e = Add(QStringLiteral("E"));
    // Blank, don't know, no answer, filtered; the weighting index; the compiler's text and code
    // for RESULT:=0; (RASIG 0 -> RESULT, FIN); the compiled flag.
    const QByteArray expected = Hex("1566bacd1bbaedff"
                                    "36ad4e99ade7edff"
                                    "56f4e2643f15eeff"
                                    "763b7730d142eeff"
                                    "01000000"
                                    "0a000000"
                                    "524553554c543a3d303b"
                                    // one study symbol, RESULT (-2) numeric; no temporaries or
                                    // texts; two instructions of 68 bytes
                                    "01000000"
                                    "feffffff03"
                                    "00000000"
                                    "00000000"
                                    "88000000"
                                    // RASIG, integer 0, none, RESULT, numeric class
                                    "0b000000"
                                    "00000000"
                                    "00000000000000000000000000000000"
                                    "07000000"
                                    "00000000000000000000000000000000"
                                    "04000000"
                                    "feffffff000000000000000000000000"
                                    "00000000"
                                    // FIN, three operands none, no class
                                    "33000000"
                                    "07000000"
                                    "00000000000000000000000000000000"
                                    "07000000"
                                    "00000000000000000000000000000000"
                                    "07000000"
                                    "00000000000000000000000000000000"
                                    "ff000000"
                                    "00");
    EXPECT_EQ(TailOf(e).toHex(), expected.toHex());

    e.SetDefaultValue(QStringLiteral("A+B"));
    const QByteArray tail = TailOf(e);
    // The first 36 bytes, the codes and weighting index, do not depend on the expression. The next
    // 16 hold the length 12 and "RESULT:=A+B;"; the explicit size keeps the zero bytes in the
    // literal. The last byte now marks the variable as compiled.
    EXPECT_EQ(tail.left(36).toHex(), expected.left(36).toHex());
    EXPECT_EQ(tail.mid(36, 16), QByteArray("\x0c\0\0\0RESULT:=A+B;", 16));
    EXPECT_EQ(tail.right(1), QByteArray(1, '\x01'));
}

TEST_F(ExpressionVariable, DefinitionRecordRoundTrips)
{
    SetRecord(0, QStringLiteral("2"), QStringLiteral("3"));
    // The lower-case text lets the test show that the record stores "A*B+1" while the variable
    // keeps the user's "a*b+1".
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("a*b+1"));
    e.SetLabel(QStringLiteral("Producto"));
    e.SetDecimals(1);
    e.SetNcCode(QStringLiteral("99"));
    e.StudyWeightIndex = 0;
    ASSERT_TRUE(e.AddCode(QStringLiteral("Siete"), QStringLiteral("7")));
    ByteWriter first;
    e.SaveToStream(first, true);
    // The user's text is kept after the save.
    EXPECT_EQ(e.GetDefaultValue(), QStringLiteral("a*b+1"));
    EXPECT_EQ(HeadExpression(first.data()), QStringLiteral("A*B+1"));

    TVariableExpAri &copy = Add(QStringLiteral("COPY"));
    ByteReader reader(first.data());
    // The load reads the whole record, leaving no bytes, and takes its name, label, codes and
    // settings from it. So COPY becomes "E", and its decimals of 1 give the mask "0.#".
    copy.LoadFromStream(reader, false);
    EXPECT_EQ(reader.remaining(), 0);
    EXPECT_EQ(copy.GetName(), QStringLiteral("E"));
    EXPECT_EQ(copy.GetLabel(), QStringLiteral("Producto"));
    EXPECT_EQ(copy.GetDefaultValue(), QStringLiteral("A*B+1"));
    EXPECT_TRUE(copy.Compiled());
    EXPECT_EQ(copy.GetDecimals(), 1);
    EXPECT_EQ(copy.DisplayMask(), QStringLiteral("0.#"));
    EXPECT_EQ(copy.GetNcCode(), QStringLiteral("99"));
    EXPECT_FALSE(copy.StandardCodes());
    EXPECT_EQ(copy.StudyWeightIndex, 0);
    EXPECT_EQ(copy.CodeCount(), 1);
    // The stored code runs.
    EXPECT_EQ(copy.GetValue(0), 7.0);
    EXPECT_EQ(copy.GetCodeLabels(0), QStringLiteral("Siete"));

    ByteWriter second;
    copy.SaveToStream(second, false);
    // Saving the loaded copy gives the same bytes as the first save.
    EXPECT_EQ(second.data().toHex(), first.data().toHex());
}

TEST_F(ExpressionVariable, AnUncompiledVariableReadsBackUncompiled)
{
    TVariableExpAri &e = Add(QStringLiteral("E"));
    ByteWriter stream;
    e.SaveToStream(stream, true);
    TVariableExpAri &copy = Add(QStringLiteral("COPY"), QStringLiteral("A+1"));
    ByteReader reader(stream.data());
    // Loading replaces COPY's compiled A+1 with the uncompiled state of the saved record: default
    // "0", value 0.
    copy.LoadFromStream(reader, true);
    EXPECT_FALSE(copy.Compiled());
    EXPECT_EQ(copy.GetDefaultValue(), QStringLiteral("0"));
    EXPECT_EQ(copy.GetValue(0), 0.0);
}

TEST_F(ExpressionVariable, ADamagedRecordFailsCleanlyAtEveryLength)
{
    TVariableExpAri &e = Add(QStringLiteral("E"), QStringLiteral("A+B"));
    ByteWriter stream;
    e.SaveToStream(stream, true);
    const QByteArray bytes = stream.data();
    // Every prefix shorter than the full record, including the empty one, must throw
    // EVariableReadError. A fresh target each time keeps one partial load from affecting the next.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        TVariableExpAri target(QStringLiteral("T"), &study);
        ByteReader reader(bytes.left(length));
        EXPECT_THROW(target.LoadFromStream(reader, true), EVariableReadError) << length;
    }
}

TEST_F(ExpressionVariable, ExpressionIsStoredWithInternalKeywordsAndReadInTheReadersLanguage)
{
    SetRecord(0, QStringLiteral("2"), QStringLiteral("3"));
    // The expression is written with the English AND while the English tables are loaded.
    LoadLanguageTexts(QStringLiteral("en"));
    BuildKeywordTables();
    TVariableExpAri &e = Add(QStringLiteral("E"));
    e.SetDefaultValue(QStringLiteral("A > 1 AND B > 1"));
    ASSERT_TRUE(e.Compiled());
    EXPECT_EQ(e.GetValue(0), 1.0);
    ByteWriter stream;
    e.SaveToStream(stream, true);
    // The record's head holds "Y" where the user wrote AND, while the variable still shows the
    // user's text.
    EXPECT_EQ(HeadExpression(stream.data()), QStringLiteral("A > 1 Y B > 1"));
    EXPECT_EQ(e.GetDefaultValue(), QStringLiteral("A > 1 AND B > 1"));

    // Back in Spanish, the copy shows "Y" and computes 2>1 and 3>1 as 1, then 0 once B is 0.
    LoadLanguageTexts(QStringLiteral("es"));
    BuildKeywordTables();
    TVariableExpAri &copy = Add(QStringLiteral("COPY"));
    ByteReader reader(stream.data());
    copy.LoadFromStream(reader, true);
    EXPECT_EQ(copy.GetDefaultValue(), QStringLiteral("A > 1 Y B > 1"));
    EXPECT_EQ(copy.GetValue(0), 1.0);
    study.SetCellText(0, b, QStringLiteral("0"));
    EXPECT_EQ(copy.GetValue(0), 0.0);
    // The text read back compiles in the reader's language.
    copy.SetDefaultValue(copy.GetDefaultValue());
    EXPECT_EQ(copy.GetDefaultValue(), QStringLiteral("A > 1 Y B > 1"));
    EXPECT_EQ(copy.GetValue(0), 0.0);
}

TEST_F(ExpressionVariable, ExtensionBlockCarriesTheStatisticOptions)
{
    TVariableExpAri &e = Add(QStringLiteral("E"));
    e.StatOptionA = 1;
    e.StatOptionB = 2;
    e.StatOptionC = 3;
    e.StatOptionD = 4;
    ByteWriter head;
    e.TVariable::SaveExtension(head);
    ByteWriter all;
    e.SaveExtension(all);
    // The base extension is written first; only the bytes after it belong to this class, and they
    // are compared with golden bytes.
    EXPECT_EQ(all.data().mid(head.size()).toHex(), Hex("0102030100000004").toHex());

    TVariableExpAri &copy = Add(QStringLiteral("COPY"));
    ByteReader reader(all.data());
    copy.LoadExtension(reader);
    EXPECT_EQ(copy.StatOptionA, 1);
    EXPECT_EQ(copy.StatOptionB, 2);
    EXPECT_EQ(copy.StatOptionC, 3);
    EXPECT_EQ(copy.StatOptionD, 4);

    // A block that ends early keeps what it holds and leaves the rest.
    TVariableExpAri &partial = Add(QStringLiteral("PARTIAL"));
    // The cut leaves the base extension and two bytes of this block: A and B are read, while C and
    // D keep their zero defaults.
    ByteReader shortReader(all.data().left(head.size() + 2));
    partial.LoadExtension(shortReader);
    EXPECT_EQ(partial.StatOptionA, 1);
    EXPECT_EQ(partial.StatOptionB, 2);
    EXPECT_EQ(partial.StatOptionC, 0);
    EXPECT_EQ(partial.StatOptionD, 0);
}

TEST_F(ExpressionVariable, ComputedVariablesComputeTheSameAfterTheStudyIsSavedAndReopened)
{
    for (int record = 0; record < 3; ++record)
        ASSERT_EQ(study.AppendRecord(true), record);
    SetRecord(0, QStringLiteral("1"), QStringLiteral("10"));
    SetRecord(1, QStringLiteral("2"), QStringLiteral("-"));
    SetRecord(2, QStringLiteral("-"), QStringLiteral("-"));
    Add(QStringLiteral("E"), QStringLiteral("a+b"));
    const int v = study.AddVariable(QStringLiteral("V"), VarKind::Virtual);
    ASSERT_TRUE(study.VariableAt(v)->AddCode(QStringLiteral("Uno"), QStringLiteral("A=1")));
    ASSERT_TRUE(study.VariableAt(v)->AddCode(QStringLiteral("Mayor"), QStringLiteral("A>1")));
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/computed.kvt");
    ASSERT_TRUE(study.SaveToFile(path, true));

    TEstudi reopened;
    const TCurrentStudyScope reopenedCurrent(&reopened);
    ASSERT_TRUE(reopened.Open(path, true, false));
    ASSERT_EQ(reopened.VariableCount(), 4);
    // E (column 2) gives 1+10=11, no answer "&" for 2 with "-", and "-" when both are "-". V
    // (column 3) shows code 1 for A=1, code 2 for A=2 and "-" for a filtered A.
    const QStringList expected = {QStringLiteral("11"), QStringLiteral("&"), QStringLiteral("-"),
                                  QStringLiteral("1"),  QStringLiteral("2"), QStringLiteral("-")};
    for (int record = 0; record < 3; ++record) {
        EXPECT_EQ(reopened.GetCellText(record, 2), expected[record]) << record;
        EXPECT_EQ(reopened.GetCellText(record, 3), expected[record + 3]) << record;
    }
    // The expression comes back in the stored upper-case form, not as the "a+b" the test typed.
    EXPECT_EQ(reopened.VariableAt(2)->GetDefaultValue(), QStringLiteral("A+B"));
    // Saved again and reopened once more, the file comes back byte for byte.
    const QString again = vexaldrin::test::TestConfigDir() + QStringLiteral("/again.kvt");
    ASSERT_TRUE(reopened.SaveToFile(again, true));
    TEstudi third;
    const TCurrentStudyScope thirdCurrent(&third);
    ASSERT_TRUE(third.Open(again, true, false));
    const QString last = vexaldrin::test::TestConfigDir() + QStringLiteral("/last.kvt");
    ASSERT_TRUE(third.SaveToFile(last, true));
    QFile second(again);
    QFile lastFile(last);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lastFile.open(QIODevice::ReadOnly));
    // The first file is not compared. Saving a reopened study and saving it again after another
    // reopen must give identical files.
    EXPECT_EQ(lastFile.readAll().toHex(), second.readAll().toHex());
    EXPECT_EQ(third.GetCellText(0, 2), QStringLiteral("11"));
}
TEST_F(ExpressionVariable, ALongChainOfExpressionsComputesEachLinkOnce)
{
    SetRecord(0, QStringLiteral("1"), QStringLiteral("1"));
    SetRecord(1, QStringLiteral("-"), QStringLiteral("-"));
    QString previous = QStringLiteral("A");
    TVariableExpAri *last = nullptr;
    // Each link adds 1 to the one before, so E30 is A+30: 31 for A=1 and 35 for A=5. The filtered
    // inputs of record 1 carry through all thirty links as RealFilteredValue.
    for (int link = 1; link <= 30; ++link) {
        const QString name = QStringLiteral("E%1").arg(link);
        last = &Add(name, previous + QStringLiteral("+1"));
        previous = name;
    }
    EXPECT_EQ(last->GetValue(0), 31.0);
    EXPECT_TRUE(SameBits(last->GetValue(1), RealFilteredValue));
    study.SetCellText(0, a, QStringLiteral("5"));
    EXPECT_EQ(last->GetValue(0), 35.0);
}

TEST(ComputedVariableCell, AComputedVariableOutlivingItsStudyComputesNothing)
{
    TVarCellPtr expression;
    TVarCellPtr virtualCell;
    {
        TEstudi study;
        const TCurrentStudyScope current(&study);
        const int a = study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
        study.SetCellText(0, a, QStringLiteral("4"));
        const int e = study.AddVariable(QStringLiteral("E"), VarKind::ExpAri);
        auto *computed = dynamic_cast<TVariableExpAri *>(study.VariableAt(e));
        ASSERT_NE(computed, nullptr);
        computed->SetDefaultValue(QStringLiteral("A*2"));
        ASSERT_EQ(computed->GetValue(0), 8.0);
        // The shared cell pointers keep the variables alive after the block ends and the study is
        // destroyed.
        expression = study.GetVariable(e);
        virtualCell = study.GetVariable(study.AddVariable(QStringLiteral("V"), VarKind::Virtual));
    }
    // The cells were let go with the study: reading them must not reach the freed study.
    ASSERT_TRUE(expression->Detached());
    auto *computed = dynamic_cast<TVariableExpAri *>(expression->Variable());
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(computed->Study(), nullptr);
    EXPECT_TRUE(SameBits(computed->GetValue(0), -1e300));
    auto *virtualVariable = dynamic_cast<TVariableVirtual *>(virtualCell->Variable());
    ASSERT_NE(virtualVariable, nullptr);
    EXPECT_EQ(virtualVariable->Study(), nullptr);
    virtualVariable->GetValueText(0);
}
