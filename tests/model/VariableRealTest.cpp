/*
 * Exercises the real-valued variables: the metric and ordinal numeric kinds, the record-order kind
 * and the random kind. Values are doubles, and special answers are held as four fixed large
 * negative sentinels. A column keeps a dictionary of distinct values until too many appear, and
 * its definition is written by SaveToStream with an extension block from SaveExtension. A second
 * fixture makes a study current so that a values text can compile into a control. Local helpers
 * read a column back and compare doubles bit for bit.
 */
#include "model/kinds/VariableReal.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/rules/Salto.h"
#include "platform/ByteStream.h"

#include "support/VariableTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::test::ExpectSpecialAnswers;
using vexaldrin::test::TailOf;

namespace {

// The fixture has no state, so each test builds its own variable.
class RealVariable : public ::testing::Test
{
protected:
};

// Reads every record through GetValue in index order. Special answers come back as their sentinel
// doubles, so plain-number comparisons only suit columns without special answers.
std::vector<double> Values(const TVariableReal &v)
{
    std::vector<double> values;
    for (int i = 0; i < v.RecordCount(); ++i)
        values.push_back(v.GetValue(i));
    return values;
}

// Compares the object representation rather than using ==. This makes the sentinel checks exact,
// and it also tells 0.0 apart from -0.0.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Little-endian bytes of the stored sentinels and of a few plain values.
const char *const EmptyHex = "1566bacd1bbaedff";
const char *const NsHex = "36ad4e99ade7edff";
const char *const NcHex = "56f4e2643f15eeff";
const char *const FilteredHex = "763b7730d142eeff";
const char *const OneAndHalfHex = "000000000000f83f";

QByteArray Hex(const QByteArray &hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST_F(RealVariable, SentinelsAreTheStoredDoublesBitForBit)
{
    // EmptyHex must equal what ByteWriter emits for -1.67e308. This pins down both the blank
    // sentinel and the writer's byte order.
    EXPECT_EQ(Hex(EmptyHex), [] {
        ByteWriter w;
        w.writeDouble(-1.67e308);
        return w.data();
    }());
    // The sentinels run from -1.67e308 for blank through ns and nc down to -1.7e308 for filtered.
    EXPECT_TRUE(SameBits(RealEmptyValue, -1.67e308));
    EXPECT_TRUE(SameBits(RealNsValue, -1.68e308));
    EXPECT_TRUE(SameBits(RealNcValue, -1.69e308));
    EXPECT_TRUE(SameBits(RealFilteredValue, -1.7e308));
}

TEST_F(RealVariable, NewVariablesOfEachKindHaveTheirDefaults)
{
    TVariableNumMet met(QStringLiteral("peso"));
    EXPECT_EQ(met.GetName(), QStringLiteral("PESO"));
    EXPECT_EQ(met.GetKind(), 3);
    EXPECT_EQ(met.GetValueKind(), 3);
    EXPECT_EQ(met.GetExprClass(), 3);
    EXPECT_TRUE(met.IsEnteredByUser());
    EXPECT_TRUE(met.IsInputKind());
    EXPECT_TRUE(met.HasStoredValues());
    // Length and decimals depend on the kind: the metric kind has 8 and 2, the ordinal kind 4 and
    // 0.
    EXPECT_EQ(met.Length1, 8);
    EXPECT_EQ(met.GetDecimals(), 2);
    EXPECT_EQ(met.DisplayMask(), QStringLiteral("0.##"));
    EXPECT_TRUE(met.DictionaryMode());
    EXPECT_TRUE(met.StandardCodes());
    // A new metric variable's enter value is the nc sentinel, which is why GetEnterValue shows
    // "&".
    EXPECT_TRUE(SameBits(met.EnterValue(), RealNcValue));
    EXPECT_TRUE(SameBits(met.FilteredCode(), RealFilteredValue));
    EXPECT_TRUE(SameBits(met.NsCode(), RealNsValue));
    EXPECT_TRUE(SameBits(met.NcCode(), RealNcValue));
    EXPECT_TRUE(SameBits(met.BlankCode(), RealEmptyValue));
    EXPECT_EQ(met.GetEnterValue(), QStringLiteral("&"));
    EXPECT_EQ(met.RecordCount(), 0);
    EXPECT_EQ(met.GetStoredCount(), 0);
    EXPECT_EQ(met.StatOptionA + met.StatOptionB + met.StatOptionC + met.StatOptionD, 0);

    TvariableNumOrd ord(QStringLiteral("O"));
    EXPECT_EQ(ord.GetKind(), 4);
    EXPECT_EQ(ord.GetValueKind(), 4);
    EXPECT_EQ(ord.GetExprClass(), 4);
    EXPECT_EQ(ord.Length1, 4);
    EXPECT_EQ(ord.GetDecimals(), 0);
    EXPECT_EQ(ord.DisplayMask(), QStringLiteral("0"));

    // The record-order kind reports kind 9 but takes value kind and expression class 4. It is not
    // entered by the user, and its counter starts at 0.
    TVariableOrden order(QStringLiteral("N"));
    EXPECT_EQ(order.GetKind(), 9);
    EXPECT_EQ(order.GetValueKind(), 4);
    EXPECT_EQ(order.GetExprClass(), 4);
    EXPECT_FALSE(order.IsEnteredByUser());
    EXPECT_FALSE(order.IsInputKind());
    EXPECT_EQ(order.Counter(), 0);
    EXPECT_EQ(order.GetDecimals(), 2);

    // By default the random kind draws from 0 to 10000, and it holds no records unless a count is
    // passed.
    TVariableAleatoria random(QStringLiteral("R"));
    EXPECT_EQ(random.GetKind(), 10);
    EXPECT_EQ(random.GetValueKind(), 3);
    EXPECT_EQ(random.GetExprClass(), 3);
    EXPECT_FALSE(random.IsEnteredByUser());
    EXPECT_EQ(random.RandomMin, 0);
    EXPECT_EQ(random.RandomMax, 10000);
    EXPECT_EQ(random.RecordCount(), 0);
}

TEST_F(RealVariable, CreationCopiesTheStudyDefaults)
{
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        // "2,5" is read with a decimal comma as 2.5. The test expects EstBasDes to set option B
        // and EstNom to set option D.
        d.IntGra = QStringLiteral("2,5");
        d.EstBasDes = true;
        d.EstNom = true;
        return d;
    });
    TVariableNumMet v(QStringLiteral("P"));
    EXPECT_EQ(v.EnterValue(), 2.5);
    EXPECT_EQ(v.GetEnterValue(), QStringLiteral("2,5"));
    EXPECT_EQ(v.StatOptionA, 0);
    EXPECT_EQ(v.StatOptionB, 1);
    EXPECT_EQ(v.StatOptionC, 0);
    EXPECT_EQ(v.StatOptionD, 1);

    // This second scope replaces the first one while it lives. An unreadable IntGra such as "x"
    // falls back to the nc sentinel instead of throwing.
    const TScopedVariableDefaultsSource unreadable([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.IntGra = QStringLiteral("x");
        return d;
    });
    TVariableNumMet w(QStringLiteral("Q"));
    EXPECT_TRUE(SameBits(w.EnterValue(), RealNcValue));
}

TEST_F(RealVariable, TypedTextsBecomeValuesAndSignsComeBack)
{
    struct Case
    {
        const char *text;
        bool accepted;
        double stored;
        const char *shown;
    };
    // Each case gives whether IsValidText accepts the text, the stored double and the text shown.
    // Numbers use a decimal comma, so "3.5" is refused, while "3,14159" is stored exactly but
    // shown as "3,14" under the two-decimal mask. One space is blank but two are refused, and ","
    // or "." alone mean nc.
    const Case cases[] = {
        {"", true, RealEmptyValue, ""},
        {" ", true, RealEmptyValue, ""},
        {"+", true, RealNsValue, "+"},
        {"&", true, RealNcValue, "&"},
        {",", true, RealNcValue, "&"},
        {".", true, RealNcValue, "&"},
        {"-", true, RealFilteredValue, "-"},
        {"7", true, 7, "7"},
        {"3,14159", true, 3.14159, "3,14"},
        {"-2,5", true, -2.5, "-2,5"},
        {"12", true, 12, "12"},
        {"1E3", true, 1000, "1000"},
        {"3.5", false, 0, ""},
        {"abc", false, 0, ""},
        {"++", false, 0, ""},
        {"  ", false, 0, ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TVariableReal::IsValidText(text), c.accepted) << c.text;
        TVariableNumMet v(QStringLiteral("V"));
        v.SetValueFromText(0, text);
        // A refused text stores nothing, so the column stays at zero records.
        if (!c.accepted) {
            EXPECT_EQ(v.RecordCount(), 0) << c.text;
            continue;
        }
        ASSERT_EQ(v.RecordCount(), 1) << c.text;
        EXPECT_TRUE(SameBits(v.GetValue(0), c.stored)) << c.text;
        EXPECT_EQ(v.GetValueText(0), QString::fromUtf8(c.shown)) << c.text;
        // Under standard codes the stored text equals the shown text.
        EXPECT_EQ(v.GetStoredText(0), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST_F(RealVariable, SpecialAnswersAreRecognisedByTheirTests)
{
    TVariableNumMet v(QStringLiteral("V"));
    for (const char *text : {"", "+", "&", "-", "5"})
        v.AppendFromText(QString::fromUtf8(text));
    ExpectSpecialAnswers(v, {
                                // filtered, ns, nc, blank, special
                                {false, false, false, true, true},
                                {false, true, false, false, true},
                                {false, false, true, false, true},
                                {true, false, false, false, true},
                                {false, false, false, false, false},
                            });
    // Outside the column a record is empty.
    EXPECT_TRUE(v.IsBlank(9));
    EXPECT_EQ(v.GetValueText(9), QString());
    EXPECT_TRUE(SameBits(v.GetValue(-1), RealEmptyValue));
}

TEST_F(RealVariable, DisplayMaskFollowsTheDecimals)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.SetValue(0, 3.14159);
    v.SetValue(1, 3);
    v.SetValue(2, 2.005);
    // The mask "0.##" drops trailing zeros, so 3.14159 shows as "3,14" and 3 shows as "3". With 0
    // decimals it shows "3", and with 3 decimals "3,142".
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("3,14"));
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("3"));
    v.SetDecimals(0);
    EXPECT_EQ(v.DisplayMask(), QStringLiteral("0"));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("3"));
    v.SetDecimals(3);
    EXPECT_EQ(v.DisplayMask(), QStringLiteral("0.###"));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("3,142"));
}

TEST_F(RealVariable, RemappedCodesShowAsSignsWhileTypedSignsStillStoreSentinels)
{
    TVariableNumMet v(QStringLiteral("V"));
    // After the codes are remapped to 99, 98, 97 and 96, stored values equal to them display as
    // signs while GetStoredText shows the number. A typed "+" still stores RealNsValue, and 95 is
    // not a special code.
    v.SetNsCode(QStringLiteral("99"));
    v.SetNcCode(QStringLiteral("98"));
    v.SetFilteredCode(QStringLiteral("97"));
    v.SetBlankCode(QStringLiteral("96"));
    EXPECT_FALSE(v.StandardCodes());
    for (const char *text : {"99", "98", "97", "96", "95", "+"})
        v.AppendFromText(QString::fromUtf8(text));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("&"));
    EXPECT_EQ(v.GetValueText(2), QStringLiteral("-"));
    EXPECT_EQ(v.GetValueText(3), QString());
    EXPECT_EQ(v.GetValueText(4), QStringLiteral("95"));
    EXPECT_EQ(v.GetStoredText(0), QStringLiteral("99"));
    EXPECT_TRUE(v.IsNs(0));
    EXPECT_TRUE(v.IsNc(1));
    EXPECT_TRUE(v.IsFiltered(2));
    EXPECT_TRUE(v.IsBlank(3));
    EXPECT_TRUE(v.IsSpecial(3));
    EXPECT_FALSE(v.IsSpecial(4));
    EXPECT_TRUE(SameBits(v.GetValue(5), RealNsValue));
    EXPECT_EQ(v.GetValueText(5), QStringLiteral("+"));
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("99"));
    EXPECT_EQ(v.GetBlankCode(), QStringLiteral("96"));

    // SetNcCode with an empty text restores "&", and a single space restores the empty blank code.
    // Record 0, which still holds 99, then shows as "99".
    v.SetNsCode(QStringLiteral("+"));
    v.SetNcCode(QString());
    v.SetFilteredCode(QStringLiteral("-"));
    v.SetBlankCode(QStringLiteral(" "));
    EXPECT_TRUE(v.StandardCodes());
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("&"));
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(v.GetBlankCode(), QString());
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("99"));
}

TEST_F(RealVariable, SpecialCodeSettersIgnoreTheOtherSignsAndBadNumbers)
{
    struct Case
    {
        void (TVariableReal::*set)(const QString &);
        QString (TVariableReal::*get)() const;
        const char *ignored[3];
    };
    // Member pointers let one loop cover all four setters. Each setter first accepts "1,5" and
    // must then ignore the other kinds' signs and non-numbers; for example, the filtered setter
    // ignores "&" and "+".
    const Case cases[] = {
        {&TVariableReal::SetFilteredCode, &TVariableReal::GetFilteredCode, {"&", "+", "abc"}},
        {&TVariableReal::SetBlankCode, &TVariableReal::GetBlankCode, {"&", "-", "abc"}},
        {&TVariableReal::SetNsCode, &TVariableReal::GetNsCode, {"&", "-", "abc"}},
        {&TVariableReal::SetNcCode, &TVariableReal::GetNcCode, {"+", "-", "abc"}},
    };
    for (const Case &c : cases) {
        TVariableNumMet v(QStringLiteral("V"));
        (v.*c.set)(QStringLiteral("1,5"));
        for (const char *text : c.ignored) {
            (v.*c.set)(QString::fromUtf8(text));
            EXPECT_EQ((v.*c.get)(), QStringLiteral("1,5")) << text;
        }
    }
}

TEST_F(RealVariable, EnterValueTakesSignsAndNumbers)
{
    TVariableNumMet v(QStringLiteral("V"));
    // All cases go through one variable in order, so a refused text keeps the previous value:
    // "abc" leaves "4,25". Both a space and an empty text give the empty enter value.
    const std::pair<const char *, const char *> cases[] = {
        {"+", "+"}, {"&", "&"}, {"-", "-"}, {" ", ""}, {"", ""}, {"4,25", "4,25"}, {"abc", "4,25"},
    };
    for (const auto &[typed, shown] : cases) {
        v.SetEnterValue(QString::fromUtf8(typed));
        EXPECT_EQ(v.GetEnterValue(), QString::fromUtf8(shown)) << typed;
    }
}

TEST_F(RealVariable, StoringPastTheEndPadsWithEmptyValues)
{
    TVariableNumMet v(QStringLiteral("V"));
    // Storing at 3 in an empty column pads records 0 to 2 with the blank sentinel, which shows as
    // empty text.
    v.SetValueFromText(3, QStringLiteral("5"));
    ASSERT_EQ(v.RecordCount(), 4);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(SameBits(v.GetValue(r), RealEmptyValue)) << r;
        EXPECT_EQ(v.GetValueText(r), QString()) << r;
    }
    // Unlike the multiple kind, SetRecordCount both grows the column with blank values and shrinks
    // it. ResizeTo200 leaves exactly 200 records, and a negative SetValue index is ignored.
    v.SetRecordCount(6);
    EXPECT_TRUE(SameBits(v.GetValue(5), RealEmptyValue));
    v.SetRecordCount(2);
    EXPECT_EQ(v.RecordCount(), 2);
    v.ResizeTo200();
    EXPECT_EQ(v.RecordCount(), 200);
    EXPECT_TRUE(SameBits(v.GetValue(199), RealEmptyValue));
    v.SetValue(-1, 4);
    EXPECT_EQ(v.RecordCount(), 200);
}

TEST_F(RealVariable, ValuesTextWidensNothingButStoringWidensTheColumn)
{
    TVariableNumMet v(QStringLiteral("V"));
    // The width starts at 32 and becomes 63 after "123456,75" is stored. A shorter value does not
    // narrow it back.
    EXPECT_EQ(v.Width, 32);
    v.SetValueFromText(0, QStringLiteral("123456,75"));
    EXPECT_EQ(v.Width, 63);
    v.SetValueFromText(1, QStringLiteral("1"));
    EXPECT_EQ(v.Width, 63);
}

TEST_F(RealVariable, NearlyEqualValuesShareTheirDictionaryCode)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.SetValue(0, 1);
    // 1.0000004 reads back as exactly 1.0, and the dictionary keeps a single value for both
    // records.
    v.SetValue(1, 1.0000004);
    EXPECT_EQ(v.GetValue(1), 1.0);
    ASSERT_NE(v.Dictionary(), nullptr);
    EXPECT_EQ(v.Dictionary()->ValueCount(), 1);
}

TEST_F(RealVariable, TheTwoHundredFiftyFifthDistinctValueTurnsTheColumnRaw)
{
    TVariableNumMet v(QStringLiteral("V"));
    // Values 0.5 to 253.5 make 254 distinct values, and the column stays in dictionary mode. The
    // 255th distinct value switches the column to raw doubles and drops the dictionary. Every
    // earlier value survives the switch.
    for (int i = 0; i < 254; ++i)
        v.SetValue(i, i + 0.5);
    EXPECT_TRUE(v.DictionaryMode());
    v.SetValue(254, 1000.25);
    EXPECT_FALSE(v.DictionaryMode());
    EXPECT_EQ(v.Dictionary(), nullptr);
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(v.GetValue(i), i + 0.5) << i;
    EXPECT_EQ(v.GetValue(254), 1000.25);

    // The file then holds the raw doubles and no dictionary.
    const QByteArray tail = TailOf(v, true);
    // The tail holds five 8-byte sentinels (40 bytes), three option bytes and one flag byte. Then
    // come a 32-bit count and one double per record: 40 + 3 + 1 + 4 + 2040 = 2088 bytes. The flag
    // at index 43 is 0 here, while the dictionary tails below write 01 there.
    ASSERT_EQ(tail.size(), 40 + 3 + 1 + 4 + 255 * 8);
    EXPECT_EQ(tail.at(43), 0);
    ByteReader r(tail.mid(44));
    std::int32_t n = 0;
    r.readInt32(n);
    EXPECT_EQ(n, 255);
    double first = 0;
    r.readDouble(first);
    EXPECT_EQ(first, 0.5);
}

TEST_F(RealVariable, RecordOperationsMoveValuesAndKeepInsertedRecordsEmpty)
{
    TVariableNumMet v(QStringLiteral("V"));
    for (const char *text : {"1", "2", "3", "4"})
        EXPECT_GT(v.AppendFromText(QString::fromUtf8(text)), 0);
    // A refused text returns -1 and adds no record, so the next append returns 5.
    EXPECT_EQ(v.AppendFromText(QStringLiteral("x")), -1);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("5")), 5);

    v.InsertFromText(1, QStringLiteral("9"));
    EXPECT_EQ(Values(v), (std::vector<double>{1, 9, 2, 3, 4, 5}));
    // Unlike SetValueFromText, InsertFromText with a refused text still inserts a record, which is
    // left blank.
    v.InsertFromText(0, QStringLiteral("bad"));
    EXPECT_EQ(v.RecordCount(), 7);
    EXPECT_TRUE(v.IsBlank(0));
    v.DeleteRecord(0);
    v.ExchangeRecords(0, 5);
    EXPECT_EQ(Values(v), (std::vector<double>{5, 9, 2, 3, 4, 1}));
    // Index 6 equals the count of six records, and record 0 still holds 5 afterwards.
    v.ExchangeRecords(0, 6);
    EXPECT_EQ(v.GetValue(0), 5);
    v.DeleteRecords(1, 2);
    EXPECT_EQ(Values(v), (std::vector<double>{5, 3, 4, 1}));
    // The delete is clipped to the end of the column, so only 4 and 1 go. DeleteRecord(7) and the
    // negative start below are ignored.
    v.DeleteRecords(2, 10);
    EXPECT_EQ(Values(v), (std::vector<double>{5, 3}));
    v.DeleteRecord(7);
    v.DeleteRecords(-1, 1);
    EXPECT_EQ(v.RecordCount(), 2);
    // Inserting at 4 into two records pads records 2 and 3 with blanks, so the count becomes 5.
    v.InsertFromText(4, QStringLiteral("8"));
    EXPECT_EQ(v.RecordCount(), 5);
    EXPECT_TRUE(v.IsBlank(3));
    EXPECT_EQ(v.GetValue(4), 8);
    v.ClearValues();
    EXPECT_EQ(v.RecordCount(), 0);
}

// ---- the control of a values text ----------------------------------------------------------

// A study current while the test runs, so that a control's condition compiles against it.
class RealValuesControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // EDAD is added first with kind 1, and weight keeps the index AddVariable returns for
        // PESO.
        study.AddVariable(QStringLiteral("EDAD"), 1);
        weight = study.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
    }

    TVariableReal &Weight() const
    {
        // Looks the variable up by index on every call, so it follows whatever object the study
        // holds at that index.
        return *dynamic_cast<TVariableReal *>(study.VariableAt(weight));
    }

    std::vector<QString> Conditions(const TEstudi &from, int variable) const
    {
        std::vector<QString> conditions;
        // Collects the conditions of the variable's stored controls in list order.
        const TControlList &controls = *from.GetVariable(variable)->Stored()->Controls();
        for (int i = 0; i < controls.Count(); ++i)
            conditions.push_back(controls.GetItem(i)->Condition());
        return conditions;
    }

    // The study is declared before the scope, so the scope is constructed after the study and
    // destroyed before it.
    TEstudi study;
    TCurrentStudyScope current{&study};
    int weight = -1;
};

// This is the condition expected from the values text "1;3_5;7_".
const QString WeightControl = QStringLiteral("NO (PESO=(1;3_5;7_) O PESO=& O PESO=+)");

TEST_F(RealValuesControl, ValuesTextAddsOneCompiledControlRefusingValuesOutsideItsRanges)
{
    // Setting the same text twice must still leave only one control.
    Weight().SetValuesText(QStringLiteral("1;3_5;7_"));
    Weight().SetValuesText(QStringLiteral("1;3_5;7_"));
    EXPECT_EQ(Weight().GetValuesText(), QStringLiteral("1;3_5;7_"));
    ASSERT_EQ(Conditions(study, weight), std::vector<QString>{WeightControl});
    const TControl *control = Weight().Controls()->GetItem(0);
    // The control is compiled (its bytes are not empty), its IsWarning is 0 and it has no message.
    EXPECT_FALSE(control->Bytes().isEmpty());
    EXPECT_EQ(control->IsWarning, 0);
    EXPECT_TRUE(control->Message().isEmpty());
}

TEST_F(RealValuesControl, ANewValuesTextReplacesTheControlOfTheOldOneInItsPlace)
{
    Weight().SetValuesText(QStringLiteral("1;3_5;7_"));
    ASSERT_TRUE(study.AddControl(weight, QStringLiteral("PESO > 100"), QString(), false, true));
    // The new built control takes position 0, ahead of the user's "PESO > 100", instead of being
    // added after it.
    Weight().SetValuesText(QStringLiteral("2_4"));
    EXPECT_EQ(Conditions(study, weight),
              (std::vector<QString>{QStringLiteral("NO (PESO=(2_4) O PESO=& O PESO=+)"),
                                    QStringLiteral("PESO > 100")}));
    // A text that reads as no ranges leaves no control of its own, and the user's stays.
    Weight().SetValuesText(QStringLiteral("abc"));
    EXPECT_EQ(Conditions(study, weight), std::vector<QString>{QStringLiteral("PESO > 100")});
    // "_0" builds a control again, and the empty text that follows removes it, leaving only the
    // user's control.
    Weight().SetValuesText(QStringLiteral("_0"));
    Weight().SetValuesText(QString());
    EXPECT_EQ(Conditions(study, weight), std::vector<QString>{QStringLiteral("PESO > 100")});
}

TEST_F(RealValuesControl, AControlThatDoesNotCompileIsDiscarded)
{
    // Outside a study the variable's own name means nothing to the compiler.
    TVariableNumMet alone(QStringLiteral("SUELTA"));
    alone.SetValuesText(QStringLiteral("1_20"));
    // The values text is kept even though no control results.
    EXPECT_EQ(alone.GetValuesText(), QStringLiteral("1_20"));
    EXPECT_EQ(alone.Controls()->Count(), 0);
}

TEST_F(RealValuesControl, AStoredStudysOwnControlsReplaceTheBuiltOneOnOpening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("peso.kvt"));
    // After saving and reopening, the loaded control is recognised as the built one.
    Weight().SetValuesText(QStringLiteral("1;3_5;7_"));
    ASSERT_TRUE(study.SaveToFile(path, true));

    TEstudi reopened;
    {
        // The reopened study is current only inside the braces, where its control is compiled and
        // replaced.
        TCurrentStudyScope scope(&reopened);
        ASSERT_TRUE(reopened.LoadFromFile(path, true, false));
        EXPECT_EQ(Conditions(reopened, weight), std::vector<QString>{WeightControl});
        // The control read from the file is the one a new values text replaces.
        reopened.VariableAt(weight)->SetValuesText(QStringLiteral("9"));
        EXPECT_EQ(Conditions(reopened, weight),
                  std::vector<QString>{QStringLiteral("NO (PESO=(9) O PESO=& O PESO=+)")});
    }

    // A study whose user deleted the built control opens without one.
    study.DeleteControl(weight, 0);
    ASSERT_TRUE(study.SaveToFile(path, true));
    TEstudi withoutControl;
    TCurrentStudyScope scope(&withoutControl);
    ASSERT_TRUE(withoutControl.LoadFromFile(path, true, false));
    EXPECT_EQ(withoutControl.VariableAt(weight)->GetValuesText(), QStringLiteral("1;3_5;7_"));
    EXPECT_TRUE(Conditions(withoutControl, weight).empty());
}

TEST_F(RealVariable, ValuesControlConditionUsesTheInternalKeywords)
{
    // Ranges are written in this form: {1, 1} as "1", {3, 5} as "3_5", an upper bound of 1e300 as
    // the open "7_", and a lower bound of -1e300 as "_4". The bound 4.4 prints as 4 and 2.6 as 3.
    // A name containing a space is quoted.
    EXPECT_EQ(ValuesControlCondition(QStringLiteral("PESO"), {{1, 1}, {3, 5}, {7, 1e300}}),
              QStringLiteral("NO (PESO=(1;3_5;7_) O PESO=& O PESO=+)"));
    EXPECT_EQ(ValuesControlCondition(QStringLiteral("MI VAR"), {{-1e300, 4.4}, {2.6, 2.6}}),
              QStringLiteral("NO (\"MI VAR\"=(_4;3) O \"MI VAR\"=& O \"MI VAR\"=+)"));
}

TEST_F(RealVariable, DefinitionRecordTailWithoutData)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.StatOptionB = 1;
    v.SetValue(0, 1.5);
    // Without data the tail holds five sentinels, three option bytes, the byte 01 and a zero
    // record count, even though record 0 holds 1.5.
    const QByteArray expected = Hex(QByteArray(NcHex) + EmptyHex + NsHex + NcHex + FilteredHex +
                                    "000100" + "01" + "00000000");
    EXPECT_EQ(TailOf(v, false).toHex(), expected.toHex());
}

TEST_F(RealVariable, DefinitionRecordTailWithDataHoldsCodesAndDictionary)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.SetValueFromText(0, QStringLiteral("1,5"));
    v.SetValueFromText(1, QStringLiteral("+"));
    v.SetValueFromText(2, QStringLiteral("1,5"));
    // The dictionary holds each distinct value once in order of first appearance: 1.5, then the ns
    // sentinel. The repeated 1.5 in record 2 adds no entry.
    const QByteArray expected =
        Hex(QByteArray(NcHex) + EmptyHex + NsHex + NcHex + FilteredHex + "000000" + "01" +
            "03000000" + "000100" + "10000000" + OneAndHalfHex + NsHex + "02" + "0100");
    EXPECT_EQ(TailOf(v, true).toHex(), expected.toHex());
}

TEST_F(RealVariable, DefinitionRecordReadsBackWithAndWithoutData)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.SetDecimals(1);
    v.SetNsCode(QStringLiteral("99"));
    v.SetEnterValue(QStringLiteral("0"));
    v.StatOptionC = 1;
    v.StatOptionD = 1;
    for (const char *text : {"1,25", "&", "", "99"})
        v.AppendFromText(QString::fromUtf8(text));
    ByteWriter out;
    v.SaveToStream(out, true);
    ByteWriter extension;
    // The extension is saved and loaded separately from the definition record. It is loaded after
    // LoadFromStream here.
    v.SaveExtension(extension);

    TVariableNumMet back(QStringLiteral("W"));
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    ByteReader ext(extension.data());
    back.LoadExtension(ext);
    EXPECT_TRUE(in.atEnd());
    // The name is read from the stream, so "W" becomes "V".
    EXPECT_EQ(back.GetName(), QStringLiteral("V"));
    EXPECT_EQ(back.DisplayMask(), QStringLiteral("0.#"));
    EXPECT_FALSE(back.StandardCodes());
    EXPECT_EQ(back.NsCode(), 99);
    EXPECT_EQ(back.EnterValue(), 0);
    EXPECT_EQ(back.StatOptionC, 1);
    EXPECT_EQ(back.StatOptionD, 1);
    ASSERT_EQ(back.RecordCount(), 4);
    // With one decimal, 1.25 shows as "1,3". The stored 99 shows as "+" because ns was remapped to
    // 99.
    EXPECT_EQ(back.GetValueText(0), QStringLiteral("1,3"));
    EXPECT_EQ(back.GetValueText(1), QStringLiteral("&"));
    EXPECT_EQ(back.GetValueText(2), QString());
    EXPECT_EQ(back.GetValueText(3), QStringLiteral("+"));

    // Without data the definition is read and this variable's own column stays.
    TVariableNumMet other(QStringLiteral("X"));
    other.AppendFromText(QStringLiteral("7"));
    ByteReader again(out.data());
    other.LoadFromStream(again, false);
    EXPECT_TRUE(again.atEnd());
    EXPECT_EQ(Values(other), (std::vector<double>{7}));
    EXPECT_EQ(other.NsCode(), 99);
}

TEST_F(RealVariable, DamagedColumnIsRefused)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.AppendFromText(QStringLiteral("2"));
    ByteWriter out;
    v.SaveToStream(out, true);
    // Streams cut short by 1, 5 or 20 bytes must throw EVariableReadError rather than load part of
    // the column.
    for (const int cut : {1, 5, 20}) {
        TVariableNumMet back(QStringLiteral("W"));
        ByteReader in(out.data().chopped(cut));
        EXPECT_THROW(back.LoadFromStream(in, true), EVariableReadError) << cut;
    }
}

TEST_F(RealVariable, RecordOrderNumbersAreNeverReused)
{
    // Three records are numbered 1, 2 and 3. After record 1 is deleted, the next append gets 4,
    // not 2. The insert gets 5 and ignores the typed "77".
    TVariableOrden v(QStringLiteral("N"), 3);
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3}));
    v.DeleteRecord(1);
    v.AppendFromText(QString());
    EXPECT_EQ(Values(v), (std::vector<double>{1, 3, 4}));
    v.InsertFromText(0, QStringLiteral("77"));
    EXPECT_EQ(Values(v), (std::vector<double>{5, 1, 3, 4}));
    // Exchanging moves the numbers with their records. The text "abc" is ignored, and Counter
    // stays at 5, the last number issued.
    v.ExchangeRecords(0, 3);
    EXPECT_EQ(Values(v), (std::vector<double>{4, 1, 3, 5}));
    v.SetValueFromText(1, QStringLiteral("abc"));
    EXPECT_EQ(v.GetValue(1), 1);
    EXPECT_EQ(v.Counter(), 5);
}

TEST_F(RealVariable, RecordOrderCounterTravelsAndNeverGoesBack)
{
    TVariableOrden v(QStringLiteral("N"), 2);
    ByteWriter out;
    v.SaveToStream(out, true);
    const QByteArray tail = TailOf(v, true);
    // The last eight bytes of the tail hold the counter.
    EXPECT_EQ(tail.right(8).toHex(), QByteArray("0000000000000040"));

    TVariableOrden back(QStringLiteral("M"));
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    EXPECT_EQ(back.Counter(), 2);
    EXPECT_EQ(Values(back), (std::vector<double>{1, 2}));

    TVariableOrden ahead(QStringLiteral("A"), 5);
    ByteReader again(out.data());
    // Loading without data leaves the counter at 5 rather than the stream's 2. The next append
    // therefore gets 6 at index 5.
    ahead.LoadFromStream(again, false);
    EXPECT_EQ(ahead.Counter(), 5);
    ahead.AppendFromText(QString());
    EXPECT_EQ(ahead.GetValue(5), 6);
}

TEST_F(RealVariable, RandomNumbersStayInTheirRange)
{
    TVariableAleatoria v(QStringLiteral("R"), 20);
    ASSERT_EQ(v.RecordCount(), 20);
    for (int r = 0; r < 20; ++r) {
        const double x = v.GetValue(r);
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 10000);
        // Each draw is a whole number between RandomMin and RandomMax inclusive.
        EXPECT_EQ(x, std::floor(x));
    }
    v.RandomMin = 5;
    v.RandomMax = 7;
    // A typed text is refused and adds no record, while an empty text adds a new draw at index 20.
    v.SetValueFromText(20, QStringLiteral("abc"));
    EXPECT_EQ(v.RecordCount(), 20);
    v.SetValueFromText(20, QString());
    ASSERT_EQ(v.RecordCount(), 21);
    EXPECT_GE(v.GetValue(20), 5);
    EXPECT_LE(v.GetValue(20), 7);
    // RandomMax is now below RandomMin. SetValue ignores the given 123, and record 21 gets 5, the
    // value of RandomMin.
    v.RandomMax = 1;
    v.SetValue(21, 123);
    EXPECT_EQ(v.GetValue(21), 5);
}

TEST_F(RealVariable, RandomRangeTravelsInTheDefinitionRecord)
{
    TVariableAleatoria v(QStringLiteral("R"));
    v.RandomMin = -3;
    v.RandomMax = 300;
    // The range is written last in the tail, and it survives a round trip without data.
    EXPECT_EQ(TailOf(v, false).right(8).toHex(), QByteArray("fdffffff2c010000"));
    ByteWriter out;
    v.SaveToStream(out, false);
    TVariableAleatoria back(QStringLiteral("S"));
    ByteReader in(out.data());
    back.LoadFromStream(in, false);
    EXPECT_EQ(back.RandomMin, -3);
    EXPECT_EQ(back.RandomMax, 300);
}

TEST_F(RealVariable, ExtensionCarriesTheFourthStatisticOption)
{
    TVariableNumMet v(QStringLiteral("V"));
    v.StatOptionD = 1;
    ByteWriter head;
    // The qualified call writes only the base extension, so the comparison isolates what the
    // derived SaveExtension adds after it.
    v.TVariableFisica::SaveExtension(head);
    ByteWriter all;
    v.SaveExtension(all);
    EXPECT_EQ(all.data().mid(head.size()).toHex(), QByteArray("0100000001"));

    // A block of size 0 leaves the option as it is.
    QByteArray zero = head.data();
    zero.append(QByteArray::fromHex("00000000"));
    TVariableNumMet back(QStringLiteral("W"));
    back.StatOptionD = 1;
    ByteReader in(zero);
    back.LoadExtension(in);
    EXPECT_EQ(back.StatOptionD, 1);
}

TEST_F(RealVariable, CodeLabelsNameTheCodesHoldingTheValue)
{
    TVariableNumMet v(QStringLiteral("V"));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Bajo"), QStringLiteral("1_5")));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Tres"), QStringLiteral("3")));
    // The value 3 falls in both "Bajo" (1 to 5) and "Tres", so both labels appear in order of
    // definition. 7,5 matches no code and shows its own text.
    v.AppendFromText(QStringLiteral("3"));
    v.AppendFromText(QStringLiteral("7,5"));
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("Bajo;Tres"));
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("7,5"));
}
