/*
 * Tests how the current study's variables turn typed value text into codes, labels and checks.
 * Each test adds variables with codes through Add and calls the free functions with
 * StudyVariableAt(index). An index of -1 or equal to the variable count stands for no variable,
 * and the functions then give -1, false or the raw text. Some tests open a study of their own
 * under a TCurrentStudyScope, so that their records stay out of the start study. Two tests rewrite
 * win.ini and reload the format settings, so that both decimal separators are tried.
 */
#include "model/rules/ValueText.h"

#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "expr/Keywords.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/support/Misc.h"
#include "platform/Conversions.h"
#include "platform/RegionalSettings.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Codes = std::initializer_list<std::pair<const char *, const char *>>;

// The scope member is built with the fixture, before SetUp runs, and is undone when the fixture is
// destroyed, after TearDown.
class ValueText : public ::testing::Test
{
protected:
    // Each test starts from a fresh current study, and TearDown clears it again, so variables
    // added by one test never reach the next.
    void SetUp() override { CreateCurrentStudy(); }
    void TearDown() override { StudyClear(); }

    // The tests work on the start study.
    TCurrentStudyScope m_current{StartStudy()};

    // A variable of the current study with the codes (label, value text); its index.
    static int Add(const char *name, int kind, Codes codes = {})
    {
        // The index comes from StudyAddVariable. A code that AddCode rejects is only reported
        // through EXPECT_TRUE, so the test goes on and the index is still returned.
        const int index = StudyAddVariable(QString::fromUtf8(name), kind);
        for (const auto &[label, value] : codes) {
            EXPECT_TRUE(CurrentStudy()->VariableAt(index)->AddCode(QString::fromUtf8(label),
                                                                   QString::fromUtf8(value)))
                << label;
        }
        return index;
    }
};

// One lookup: kind picks the variable through byKind, text is the typed value, n asks for the n-th
// code holding it (0 for the first), and expected is that code's index, or -1 if there is none.
struct LookupCase
{
    int kind;
    const char *text;
    int n;
    int expected;
};

} // namespace

TEST_F(ValueText, CodeLookupsGiveTheNthCodeHoldingTheValue)
{
    // The codes overlap, so one value sits in two of them: "1" is in Uno and in Bajo (1_3). So n 0
    // gives 0, n 1 gives 1 and n 2 gives -1, while "2" is only in Bajo.
    const Codes categorical = {{"Uno", "1"}, {"Bajo", "1_3"}, {"Cinco", "5"}};
    const Codes multiple = {{"A", "1"}, {"B", "1_2"}, {"C", "3"}};
    // The two ranges meet at 1,5. "1,5" is found with n 0 and with n 1, so the shared bound
    // belongs to both. "_1,5" has no lower end.
    const Codes real = {{"Bajo", "_1,5"}, {"Medio", "1,5_2,5"}};
    // Text codes are quoted. "S" matches Sí and falls in the range "A"_"Z", while "s" matches
    // neither, so these comparisons tell upper case from lower case.
    const Codes text = {{"Sí", "\"S\""}, {"Letras", "\"A\"_\"Z\""}};
    const Codes date = {{"Navidad", "25/12/2020"}, {"Año", "1/1/2020_31/12/2020"}};
    // 12:00 is the upper bound of Mañana and also the code Mediodía, so it is found as the second
    // code (n 1).
    const Codes time = {{"Mañana", "8:00_12:00"}, {"Mediodía", "12:00"}};
    // A date-time code holds a date and a time joined by ';'. A date alone, "1/1/2020", matches no
    // code.
    const Codes dateTime = {{"Momento", "1/1/2020;10:00:00"}};

    // The signs "+", "&" and "-", the empty text and a negative n each give -1, for a value that
    // is coded as well as for one that is not.
    const LookupCase cases[] = {
        {1, "1", 0, 0},         {1, "1", 1, 1},          {1, "1", 2, -1},
        {1, "2", 0, 1},         {1, "5", 0, 2},          {1, "9", 0, -1},
        {1, "1", -1, -1},       {1, "+", 0, -1},         {1, "&", 0, -1},
        {1, "-", 0, -1},        {1, "", 0, -1},          {2, "1", 0, 0},
        {2, "1", 1, -1},        {2, "2", 0, 1},          {2, "2", 1, 1},
        {2, "2", 2, -1},        {3, "1", 0, 0},          {3, "1,5", 0, 0},
        {3, "1,5", 1, 1},       {3, "2,5", 0, 1},        {3, "3", 0, -1},
        {5, "S", 0, 0},         {5, "S", 1, 1},          {5, "s", 0, -1},
        {5, "", 0, -1},         {6, "25/12/2020", 0, 0}, {6, "25/12/2020", 1, 1},
        {6, "1/1/2021", 0, -1}, {7, "10:30", 0, 0},      {7, "12:00", 1, 1},
        {7, "13:00", 0, -1},    {8, "1/1/2020", 0, -1},
    };
    // byKind is indexed by the kind number. Entries 0 and 4 are -1 because no case uses those
    // kinds.
    const int byKind[9] = {-1,
                           Add("CAT", 1, categorical),
                           Add("MUL", 2, multiple),
                           Add("REAL", 3, real),
                           -1,
                           Add("TEXTO", 5, text),
                           Add("FECHA", 6, date),
                           Add("HORA", 7, time),
                           Add("FECHAHORA", 8, dateTime)};
    for (const LookupCase &c : cases) {
        EXPECT_EQ(
            FindCodeForValueText(StudyVariableAt(byKind[c.kind]), c.n, QString::fromUtf8(c.text)),
            c.expected)
            << "kind " << c.kind << " text " << c.text << " n " << c.n;
    }
    // An index equal to the variable count, or -1, names no variable, and both lookups give -1.
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(StudyVariableCount()), 0, QStringLiteral("1")),
              -1);
    EXPECT_EQ(FindCodeForNumberText(StudyVariableAt(-1), 0, QStringLiteral("1")), -1);
}

TEST_F(ValueText, DateAndTimeLookupsRaiseForTextsThatAreNoDateOrTime)
{
    // A date or time lookup throws EConvertError when the text is not a date or time, but the sign
    // "-" still gives -1 without throwing.
    const int date = Add("FECHA", 6, {{"Navidad", "25/12/2020"}});
    const int time = Add("HORA", 7, {{"Mañana", "8:00_12:00"}});
    EXPECT_THROW(FindCodeForValueText(StudyVariableAt(date), 0, QStringLiteral("abc")),
                 vexaldrin::EConvertError);
    EXPECT_THROW(FindCodeForValueText(StudyVariableAt(time), 0, QStringLiteral("abc")),
                 vexaldrin::EConvertError);
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(date), 0, QStringLiteral("-")), -1);
    // FormatValueLabels lets the same conversion error through.
    EXPECT_THROW(FormatValueLabels(StudyVariableAt(date), QStringLiteral("abc"), true, false),
                 vexaldrin::EConvertError);
}

TEST_F(ValueText, FormatValueLabelsShowsSignsLabelsUndefinedOrTheRawText)
{
    // The label "Mu^jer^" is shown as "Mujer": the '^' marks are dropped from the displayed text.
    const int cat = Add("CAT", 1, {{"Uno", "1"}, {"Bajo", "1_3"}, {"Mu^jer^", "4"}});
    const int mul = Add("MUL", 2, {{"Rojo", "1"}, {"Verde", "2"}, {"Azul", "3"}});
    const int bare = Add("BARE", 1);

    // The undefined and raw flags choose what to show when no code holds the value.
    struct Case
    {
        int variable;
        const char *text;
        bool undefined;
        bool raw;
        const char *expected;
    };
    // Reading the cases: signs give their fixed words, even on a variable without codes. A coded
    // value gives every label holding it, joined by ';'. An uncoded "9" gives "No definido" when
    // undefined is set, else the raw text if raw is set, else nothing. For a multiple value,
    // uncoded items are skipped when another item has a label. A variable without codes never
    // gives "No definido".
    const Case cases[] = {
        {cat, "&", false, false, "NC"},
        {cat, "+", false, false, "NS"},
        {bare, "-", false, false, "Filtrado"},
        {cat, "1", false, false, "Uno;Bajo"},
        {cat, "2", true, true, "Bajo"},
        {cat, "4", false, false, "Mujer"},
        {cat, "9", true, true, "No definido"},
        {cat, "9", false, true, "9"},
        {cat, "9", false, false, ""},
        {mul, "1;3", false, false, "Rojo;Azul"},
        {mul, "3;9;1", true, false, "Azul;Rojo"},
        {mul, "8;9", true, false, "No definido"},
        {bare, "7", true, true, "7"},
        {bare, "7", true, false, ""},
        {StudyVariableCount(), "7", true, true, "7"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatValueLabels(StudyVariableAt(c.variable), QString::fromUtf8(c.text),
                                    c.undefined, c.raw),
                  QString::fromUtf8(c.expected))
            << c.variable << " " << c.text;
    }
}

TEST_F(ValueText, CollectedLabelsStopOnceLongerThan128Characters)
{
    const QString fifty(50, QLatin1Char('x'));
    // All five labels are 51 characters long and all hold the value 1, so only the length rule
    // limits the result.
    const int cat = Add("CAT", 1);
    for (int i = 0; i < 5; ++i)
        CurrentStudy()->VariableAt(cat)->AddCode(fifty + QString::number(i), QStringLiteral("1"));
    // 51, then 103, then 155 characters: the fourth label is measured out.
    const QString x0 = fifty + QLatin1Char('0');
    const QString x1 = fifty + QLatin1Char('1');
    const QString x2 = fifty + QLatin1Char('2');
    // The third label is kept even though it takes the text past 128 characters. The check is made
    // after a label is added, and stops before the next one.
    EXPECT_EQ(FormatValueLabels(StudyVariableAt(cat), QStringLiteral("1"), false, false),
              x0 + QLatin1Char(';') + x1 + QLatin1Char(';') + x2);
}

TEST_F(ValueText, CollectValueLabelsGivesTheColourAndWhetherAnythingIsDrawn)
{
    // CollectValueLabels takes raw before undefined, the reverse of FormatValueLabels.
    const int cat = Add("CAT", 1, {{"Uno", "1"}});
    const int bare = Add("BARE", 1);
    struct Case
    {
        int variable;
        const char *text;
        bool raw;
        bool undefined;
        TValueLabels expected;
    };
    // The signs and a found label share one colour, "-" has its own and "No definido" another,
    // while a raw or empty text has -1. Drawn is false only for a variable without codes when raw
    // is off: an empty text on a coded variable is still drawn.
    const Case cases[] = {
        {cat, "&", false, false, {QStringLiteral("NC"), 0x800000, true}},
        {cat, "-", false, false, {QStringLiteral("Filtrado"), 0x008000, true}},
        {cat, "1", false, false, {QStringLiteral("Uno"), 0x800000, true}},
        {cat, "2", false, true, {QStringLiteral("No definido"), 0x000080, true}},
        {cat, "2", true, false, {QStringLiteral("2"), -1, true}},
        {cat, "2", false, false, {QString(), -1, true}},
        {bare, "2", true, true, {QStringLiteral("2"), -1, true}},
        {bare, "2", false, true, {QString(), -1, false}},
    };
    for (const Case &c : cases) {
        const TValueLabels got = CollectValueLabels(StudyVariableAt(c.variable),
                                                    QString::fromUtf8(c.text), c.raw, c.undefined);
        EXPECT_EQ(got.Text, c.expected.Text) << c.text;
        EXPECT_EQ(got.Color, c.expected.Color) << c.text;
        EXPECT_EQ(got.Drawn, c.expected.Drawn) << c.text;
    }
}

// A sign or empty text counts as found and gives code 0. An uncoded 3 gives -1, and so does a
// missing variable.
TEST_F(ValueText, FirstCodeOfNumberTextCountsSignsAsFound)
{
    const int cat = Add("CAT", 1, {{"Uno", "1"}, {"Dos", "2"}});
    const std::pair<const char *, int> cases[] = {
        {"+", 0}, {"&", 0}, {"-", 0}, {"", 0}, {"1", 0}, {"2", 1}, {"3", -1},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(FirstCodeOfNumberText(QString::fromUtf8(text), StudyVariableAt(cat)), expected)
            << text;
    EXPECT_EQ(FirstCodeOfNumberText(QStringLiteral("1"), StudyVariableAt(StudyVariableCount())),
              -1);
}

TEST_F(ValueText, ListUncodedValuesGivesEachUncodedIntegerOnce)
{
    // The result lists uncoded items, each once, in the order they first appear. In "1;4;7;4", 1
    // falls in 1_3 and the second 4 is dropped, which gives "4;7". An item that is not a number,
    // such as x, is not listed, and a trailing ';' adds nothing.
    const int mul = Add("MUL", 2, {{"Bajo", "1_3"}, {"Diez", "10"}});
    const std::pair<const char *, const char *> cases[] = {
        {"1;4;7;4", "4;7"}, {"1;2;10", ""}, {"-2;3", "-2"}, {"+", ""},
        {"", ""},           {"1;x", ""},    {"12;", "12"},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(ListUncodedValues(QString::fromUtf8(text), StudyVariableAt(mul)),
                  QString::fromUtf8(expected))
            << text;
    }
}

TEST_F(ValueText, NormalizeNumberListDropsRepeatsAndTheNoCodeValue)
{
    // Repeats are dropped, keeping the first place, and -32768 is dropped wherever it stands.
    // Leading zeros go, so 007 becomes 7. Reading stops at the first item that is not a number:
    // "1;2;x;4" loses the 4 that comes after x.
    const std::pair<const char *, const char *> cases[] = {
        {"3;1;3;2", "3;1;2"}, {"5;-32768;5", "5"}, {"007;1", "7;1"}, {"1;2;x;4", "1;2"},
        {"4;", "4"},          {"abc", ""},         {"", ""},         {"-32768", ""},
    };
    for (const auto &[typed, expected] : cases) {
        QString text = QString::fromUtf8(typed);
        NormalizeNumberList(text);
        EXPECT_EQ(text, QString::fromUtf8(expected)) << typed;
    }
}

TEST_F(ValueText, NormalizeTimeTextWritesTwoDigitsEach)
{
    // Hours, minutes and seconds each get two digits, and missing parts are zero. Anything after
    // the last digits is ignored, so "7:3:2x" gives 07:03:02. A text that is not a time, or an
    // hour of 25, becomes 00:00:00.
    const std::pair<const char *, const char *> cases[] = {
        {"9:5", "09:05:00"},    {"8", "08:00:00"}, {"23:59:59", "23:59:59"},
        {"7:3:2x", "07:03:02"}, {"x", "00:00:00"}, {"25:00", "00:00:00"},
    };
    for (const auto &[typed, expected] : cases) {
        QString text = QString::fromUtf8(typed);
        NormalizeTimeText(text);
        EXPECT_EQ(text, QString::fromUtf8(expected)) << typed;
    }
}

TEST_F(ValueText, WholeTextChecksOfIntegersListsDatesAndTimes)
{
    struct Case
    {
        bool (*check)(const QString &);
        const char *text;
        bool expected;
    };
    // Leading spaces are accepted but trailing ones are not. A list may end with ';' but may not
    // hold an empty item or a space after a separator. Dates must be real days, so 31/02 fails,
    // and the hour 24 is refused.
    const Case cases[] = {
        {IsValidIntegerText, "12", true},       {IsValidIntegerText, "  -12", true},
        {IsValidIntegerText, "12 ", false},     {IsValidIntegerText, "1,5", false},
        {IsValidIntegerText, "", false},        {IsValidIntegerText, "-", false},
        {IsValidNumberListText, "1;2;3", true}, {IsValidNumberListText, "1;2;", true},
        {IsValidNumberListText, " 4", true},    {IsValidNumberListText, "1;;2", false},
        {IsValidNumberListText, "1,2", false},  {IsValidNumberListText, "1; 2", false},
        {IsValidDateText, "31/12/2020", true},  {IsValidDateText, "1/1/50", true},
        {IsValidDateText, "31/02/2020", false}, {IsValidDateText, "31/12/2020 ", false},
        {IsValidTimeText, "10:30", true},       {IsValidTimeText, "10:30:15", true},
        {IsValidTimeText, "24:00", false},      {IsValidTimeText, "10:", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(ValueText, NumberListsHoldAtMost1025Integers)
{
    // Items 0 to 1024 are 1025 integers and pass. Appending a 1026th makes the same list fail.
    QStringList items;
    for (int i = 0; i < 1025; ++i)
        items.append(QString::number(i));
    EXPECT_TRUE(IsValidNumberListText(items.join(QLatin1Char(';'))));
    items.append(QStringLiteral("1025"));
    EXPECT_FALSE(IsValidNumberListText(items.join(QLatin1Char(';'))));
}

TEST_F(ValueText, IsValidRealTextFitsTheTypedDigitsToTheVariable)
{
    // Two integer digits and two decimals. "123,45" has one integer digit too many, and "12,345"
    // one decimal too many. The leading zeros of "007" do not count as digits. A lone "," passes
    // but "1," does not, and a point is not taken as the separator here.
    const int real = Add("REAL", 3);
    TVariable *v = CurrentStudy()->VariableAt(real);
    v->Length1 = 2;
    v->SetDecimals(2);
    // With five decimals, 0,00001 fits exactly and 0,000001 needs a sixth.
    const int fine = Add("FINO", 3);
    CurrentStudy()->VariableAt(fine)->Length1 = 1;
    CurrentStudy()->VariableAt(fine)->SetDecimals(5);

    const std::pair<const char *, bool> cases[] = {
        {",", true},       {",5", true},   {"-,5", true},   {"12,34", true}, {"-12,3", true},
        {"  7", true},     {"007", true},  {"12,50", true}, {"0,1", true},   {"123,45", false},
        {"12,345", false}, {"12 ", false}, {"1,", false},   {"abc", false},  {"1.5", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsValidRealText(QString::fromUtf8(text), StudyVariableAt(real)), expected)
            << text;
    // Small values are counted by their digits, not by an exponent form such as 1E-5.
    EXPECT_TRUE(IsValidRealText(QStringLiteral("0,00001"), StudyVariableAt(fine)));
    EXPECT_FALSE(IsValidRealText(QStringLiteral("0,000001"), StudyVariableAt(fine)));
    EXPECT_FALSE(IsValidRealText(QStringLiteral("1"), StudyVariableAt(StudyVariableCount())));
}

TEST_F(ValueText, IsValidValueTextChecksByTheValueType)
{
    const int cat = Add("CAT", 1);
    const int mul = Add("MUL", 2);
    const int real = Add("REAL", 3);
    CurrentStudy()->VariableAt(real)->SetDecimals(1);
    const int text = Add("TEXTO", 5);
    const int date = Add("FECHA", 6);
    const int time = Add("HORA", 7);
    const int dateTime = Add("FECHAHORA", 8);
    const int logical = Add("LOGICA", 16);

    struct Case
    {
        int variable;
        const char *text;
        bool expected;
    };
    // Each kind checks its own shape. A categorical value takes one integer and no list, and the
    // real variable with one decimal refuses "3,55". Date and time reject each other's text, a
    // date-time value refuses a date alone, and the logical variable refuses "1" but takes the
    // empty text.
    const Case cases[] = {
        {cat, "12", true},
        {cat, "1;2", false},
        {mul, "1;2", true},
        {mul, "1;a", false},
        {real, "3,5", true},
        {real, "3,55", false},
        {text, "cualquier cosa", true},
        {date, "1/2/2003", true},
        {date, "10:30", false},
        {date, ",", true},
        {time, "10:30", true},
        {time, "1/2/2003", false},
        {dateTime, "1/2/2003", false},
        {dateTime, "+", true},
        {logical, "1", false},
        {logical, "", true},
        {StudyVariableCount(), "1", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsValidValueText(QString::fromUtf8(c.text), StudyVariableAt(c.variable)),
                  c.expected)
            << c.variable << " " << c.text;
    }
    // Every sign and blank, including a lone "," or ".", is valid for every kind checked here.
    for (const char *sign : {"+", "", " ", "&", "-", ",", "."}) {
        for (const int variable : {cat, mul, real, text, date, time, dateTime, logical})
            EXPECT_TRUE(IsValidValueText(QString::fromUtf8(sign), StudyVariableAt(variable)))
                << sign;
    }
}

TEST_F(ValueText, ComputedVariablesLookUpTheirCodesByNumber)
{
    // A gives the conditions below a variable to name. Its index is not used after this line.
    const int a = Add("A", 3);
    const int virt = Add("VIRT", 14);
    // Each code of the virtual variable is a condition, with a label made from it.
    for (const char *condition : {"A=1", "A=2", "A<3"}) {
        ASSERT_TRUE(CurrentStudy()->VariableAt(virt)->AddCode(
            QStringLiteral("Si %1").arg(QString::fromUtf8(condition)),
            QString::fromUtf8(condition)));
    }
    const int expression = Add("EXPR", 13, {{"Bajo", "_5"}, {"Alto", "5_"}});
    CurrentStudy()->VariableAt(expression)->SetDecimals(1);

    // A virtual value names its codes by number; numbers past the codes name none.
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(virt), 0, QStringLiteral("2")), 1);
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(virt), 1, QStringLiteral("2")), -1);
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(virt), 0, QStringLiteral("4")), -1);
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(virt), 0, QStringLiteral("0")), -1);
    EXPECT_EQ(FormatValueLabels(StudyVariableAt(virt), QStringLiteral("1;3"), false, false),
              QStringLiteral("Si A=1;Si A<3"));
    // With undefined set, the uncoded 9 is skipped because 2 has a label. "9" alone gives "No
    // definido".
    EXPECT_EQ(FormatValueLabels(StudyVariableAt(virt), QStringLiteral("9;2"), true, false),
              QStringLiteral("Si A=2"));
    EXPECT_EQ(FormatValueLabels(StudyVariableAt(virt), QStringLiteral("9"), true, false),
              QStringLiteral("No definido"));
    EXPECT_EQ(ListUncodedValues(QStringLiteral("1;4"), StudyVariableAt(virt)), QStringLiteral("4"));

    // The value 5 is the bound of both _5 and 5_, so the second match (n 1) is code 1.
    EXPECT_EQ(FindCodeForValueText(StudyVariableAt(expression), 1, QStringLiteral("5")), 1);
    EXPECT_EQ(FormatValueLabels(StudyVariableAt(expression), QStringLiteral("7,5"), false, false),
              QStringLiteral("Alto"));

    EXPECT_TRUE(IsValidValueText(QStringLiteral("1;3"), StudyVariableAt(virt)));
    // Virtual values are integer lists, so "1,5" is refused. The expression variable takes one
    // decimal, so "12345678,5" passes and "1,55" fails.
    EXPECT_FALSE(IsValidValueText(QStringLiteral("1,5"), StudyVariableAt(virt)));
    EXPECT_TRUE(IsValidValueText(QStringLiteral("12345678,5"), StudyVariableAt(expression)));
    EXPECT_FALSE(IsValidValueText(QStringLiteral("1,55"), StudyVariableAt(expression)));
    (void)a;
}

TEST_F(ValueText, EveryTwoDecimalValueFindsTheCodeWrittenWithTheSameDigits)
{
    // The language texts and keyword tables are loaded before compiling the expression below,
    // which uses INDEFINIDA.
    LoadLanguageTexts(QStringLiteral("es"));
    BuildKeywordTables();
    // A study of its own: the records stay out of the start study.
    TEstudi study;
    const TCurrentStudyScope current(&study);
    // For kinds 3 and 4 in turn, every value from 0,00 to 99,99 is tried against a code written
    // with the same digits.
    for (const int kind : {3, 4}) {
        const QString name = kind == 3 ? QStringLiteral("METRICA") : QStringLiteral("ORDINAL");
        const int v = Add(kind == 3 ? "METRICA" : "ORDINAL", kind);
        TVariable *variable = study.VariableAt(v);
        variable->Length1 = 2;
        variable->SetDecimals(2);
        // Ten records hold the ten values of a round. For the second kind they already exist, so
        // none are appended.
        while (study.RecordCount() < 10)
            ASSERT_GE(study.AppendRecord(true), 0);
        // INDEFINIDA of every record at once, into a variable of its own.
        const int defined = Add(kind == 3 ? "DEFINIDA3" : "DEFINIDA4", 3);
        // The expression writes INDEFINIDA of the tested variable into DEFINIDA3 or DEFINIDA4 for
        // every record in one run.
        TCompExpAri undefined(&study, QStringLiteral("DEFINIDA") + QString::number(kind) +
                                          QStringLiteral(":=INDEFINIDA(") + name + ");");
        undefined.SetShowProgress(false);
        undefined.Compile();
        ASSERT_FALSE(undefined.Failed());

        // Ten codes at a time, each value typed in a record of its own.
        const auto typedText = [](int hundredths) {
            // Gives the text for a number of hundredths: 1234 becomes "12,34", and 5 becomes
            // "0,05" through the zero-padded two digits.
            return QStringLiteral("%1,%2")
                .arg(hundredths / 100)
                .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
        };
        std::vector<std::string> missed;
        // There are 1000 rounds. Each clears the codes, adds ten codes whose label and value are
        // the same text, and types each value into record i.
        for (int first = 0; first < 10000; first += 10) {
            variable->Codes()->Clear();
            for (int i = 0; i < 10; ++i) {
                const QString text = typedText(first + i);
                ASSERT_TRUE(variable->AddCode(text, text)) << text.toStdString();
                study.SetCellText(i, v, text);
            }
            // After the run, the lookup by value, FindCodes, FindByText, the formatted label,
            // FirstCodeOfNumberText and the DEFINIDA column must all agree on code i.
            ASSERT_TRUE(undefined.Code().Run(0, TEjeCodComp::rmAllRecords));
            for (int i = 0; i < 10; ++i) {
                const QString typed = typedText(first + i);
                const QString text = study.GetCellText(i, v);
                const auto found = variable->FindCodes(i);
                const auto byText = variable->Codes()->FindByText(typed);
                const bool hit = FindCodeForValueText(variable, 0, typed) == i &&
                                 found->Count() == 1 && found->Get(0) == i &&
                                 byText->Count() == 1 && byText->Get(0) == i &&
                                 FormatValueLabels(variable, text, true, false) == typed &&
                                 FirstCodeOfNumberText(text, variable) == i &&
                                 study.GetCellNumber(i, defined) == 1;
                // Misses are collected rather than expected one by one, so a single check at the
                // end reports every value that failed.
                if (!hit)
                    missed.push_back(typed.toStdString());
            }
        }
        EXPECT_EQ(missed, std::vector<std::string>()) << name.toStdString();
    }
}

TEST_F(ValueText, AValueTypedFromTheDecimalSeparatorGetsItsZeroInEitherSettings)
{
    // The first setting has ',' as decimal separator and ';' as list separator, the second '.' and
    // ','. Text using the other separator is refused. Under '.', ".55" passes but "-.555" has a
    // third decimal, and "-." fails while "." passes.
    const struct
    {
        const char *ini;
        std::vector<std::pair<const char *, bool>> cases;
    } settings[] = {
        {"[Intl]\r\nsDecimal=,\r\nsList=;\r\n",
         {{",5", true}, {"-,5", true}, {",", true}, {".5", false}, {"-.5", false}}},
        {"[Intl]\r\nsDecimal=.\r\nsList=,\r\n",
         {{".5", true},
          {"-.5", true},
          {".", true},
          {".55", true},
          {"-.555", false},
          {",5", false},
          {"-,5", false},
          {"-.", false},
          {"1.5", true}}},
    };
    // A study of its own: the record stays out of the start study.
    TEstudi study;
    const TCurrentStudyScope current(&study);
    const int real = Add("REAL", 3);
    TVariable *variable = CurrentStudy()->VariableAt(real);
    variable->Length1 = 2;
    variable->SetDecimals(2);
    ASSERT_GE(CurrentStudy()->AppendRecord(true), 0);
    for (const auto &setting : settings) {
        // The settings are written to win.ini in the test config dir and then reloaded, so the
        // checks below read the new separators.
        QFile ini(vexaldrin::test::TestConfigDir() + QStringLiteral("/win.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(setting.ini);
        ini.close();
        vexaldrin::ReloadFormatSettings();
        for (const auto &[text, valid] : setting.cases) {
            const QString typed = QString::fromLatin1(text);
            EXPECT_EQ(IsValidRealText(typed, variable), valid) << setting.ini << text;
            EXPECT_EQ(IsValidValueText(typed, variable), valid) << setting.ini << text;
        }
        // What is accepted stores the value it reads as.
        const QString half = TMisc::GetDecimalSeparator() + QStringLiteral("5");
        CurrentStudy()->SetCellText(0, real, QLatin1Char('-') + half);
        EXPECT_EQ(CurrentStudy()->GetCellNumber(0, real), -0.5) << setting.ini;
        CurrentStudy()->SetCellText(0, real, half);
        EXPECT_EQ(CurrentStudy()->GetCellNumber(0, real), 0.5) << setting.ini;
    }
}

TEST_F(ValueText, AValueTypedWithinTheFloatToleranceOfACodesBoundIsInThatCode)
{
    LoadLanguageTexts(QStringLiteral("es"));
    BuildKeywordTables();
    struct Case
    {
        const char *code;
        std::vector<const char *> typed; // one record each, in this order
        std::vector<bool> inCode;
    };
    // Each case has one code and one record per typed text. inCode says whether that record's
    // value falls in the code.
    const Case cases[] = {
        // The column's dictionary stores the second value as the first one.
        {"1,14", {"1,1400001", "1,14"}, {true, true}},
        {"1,14", {"1,1399999", "1,14"}, {true, true}},
        {"1,14", {"1,14", "1,1400001"}, {true, true}},
        {"0,5_1,14", {"1,1400001", "1,14"}, {true, true}},
        {"1,14_2", {"1,1399999", "1,14"}, {true, true}},
        {"_1,14", {"1,1400009"}, {true}},
        // Farther than the tolerance: neither the dictionary nor the code take it.
        {"1,14", {"1,14002", "1,14"}, {false, true}},
        {"1,14_2", {"1,13998"}, {false}},
    };
    // Each case gets a new study, so the column's dictionary holds only that case's values.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TEstudi study;
        const TCurrentStudyScope current(&study);
        const int m = study.AddVariable(QStringLiteral("M"), VarKind::NumMet);
        TVariable *variable = study.VariableAt(m);
        variable->Length1 = 2;
        variable->SetDecimals(2);
        ASSERT_TRUE(study.AddCode(m, QStringLiteral("Medida"), QString::fromUtf8(c.code)));
        for (const char *text : c.typed)
            study.SetCellText(study.AppendRecord(true), m, QString::fromUtf8(text));
        // The selection keeps the records whose INDEFINIDA(M) is 1. Each record is expected to be
        // selected exactly when it has the code.
        study.SetSelection(QStringLiteral("INDEFINIDA(M)=1"), QStringLiteral("definidos"));
        for (int record = 0; record < study.RecordCount(); ++record) {
            // The record number indexes typed and inCode, which have the same length in every
            // case.
            SCOPED_TRACE(c.typed[std::size_t(record)]);
            const bool in = c.inCode[std::size_t(record)];
            EXPECT_EQ(variable->FindCodes(record)->Count(), in ? 1 : 0);
            // The labels are "Medida" only when the value is in the code, and they agree with the
            // count from FindCodes.
            EXPECT_EQ(variable->GetCodeLabels(record) == QStringLiteral("Medida"), in);
            EXPECT_EQ(study.IsRecordSelected(record), in);
        }
    }
}
