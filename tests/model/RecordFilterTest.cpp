// The record filter with the expression language's own evaluator.

#include "expr/Evaluador.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// Asks IsRecordSelected about every record index in turn, so the result is in ascending order and
// empty when nothing is selected.
std::vector<int> SelectedRecords(const TEstudi &study)
{
    std::vector<int> records;
    for (int record = 0; record < study.RecordCount(); ++record)
        if (study.IsRecordSelected(record))
            records.push_back(record);
    return records;
}

// One record per row, its texts typed into the first two variables.
template <std::size_t N> void AppendRows(TEstudi &study, const char *const (&rows)[N][2])
{
    for (const auto &row : rows) {
        // AppendRecord returns the new record's index. The texts go into variables 0 and 1, so the
        // caller must have added at least two variables first.
        const int record = study.AppendRecord(true);
        study.SetCellText(record, 0, QString::fromUtf8(row[0]));
        study.SetCellText(record, 1, QString::fromUtf8(row[1]));
    }
}

struct SelectionCase
{
    const char *condition;
    std::vector<int> selected;
};

// Each condition becomes the filter named "rango". The filter text is checked first, because a
// refused condition would leave the old text in place and make the selection check meaningless.
void ExpectSelections(TEstudi &study, const std::vector<SelectionCase> &cases)
{
    for (const auto &c : cases) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("rango"));
        EXPECT_EQ(study.FilterText(), QString::fromUtf8(c.condition));
        EXPECT_EQ(SelectedRecords(study), c.selected) << c.condition;
    }
}

// EDAD (numeric), SEXO (categorical) and the expression DOBLE = EDAD*2 over six records; the
// study is current.
class RecordFilter : public ::testing::Test
{
protected:
    // Each test gets a freshly filled study, so filters set in one test never reach another.
    void SetUp() override { Fill(study); }

    static void Fill(TEstudi &s)
    {
        s.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        s.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        const int doble = s.AddVariable(QStringLiteral("DOBLE"), VarKind::ExpAri);
        s.VariableAt(doble)->SetDefaultValue(QStringLiteral("EDAD*2"));
        // Record 3 holds "&", which the tests treat as a missing EDAD: "EDAD=&" selects only
        // record 3, and no comparison on EDAD selects it.
        const char *const rows[][2] = {{"15", "1"}, {"40", "2"}, {"67", "1"},
                                       {"&", "2"},  {"30", "1"}, {"52", "2"}};
        AppendRows(s, rows);
    }

    std::vector<int> Selected() const { return SelectedRecords(study); }

    TEstudi study;
    // Declared after study, so the study exists before it is made current and is still alive when
    // the scope ends.
    TCurrentStudyScope m_current{&study};
};

} // namespace

TEST_F(RecordFilter, SelectsTheRecordsWhereTheConditionHolds)
{
    const struct
    {
        const char *condition;
        std::vector<int> selected;
    } cases[] = {
        {"EDAD>30", {1, 2, 5}},          {"SEXO=1 Y EDAD<50", {0, 4}},
        {"NO (SEXO=1)", {1, 3, 5}},      {"EDAD=&", {3}},
        {"DOBLE>=80", {1, 2, 5}},        {"EDAD>100", {}},
        {"REG_ACT", {0, 1, 2, 3, 4, 5}}, // every record is selected while the filter runs
    };
    for (const auto &c : cases) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("filtro"));
        EXPECT_EQ(Selected(), c.selected) << c.condition;
        EXPECT_EQ(study.SelectedCount(), int(c.selected.size())) << c.condition;
        // After a filter runs, the current record is expected to equal the number of selected
        // records.
        EXPECT_EQ(study.CurrentRecord(), int(c.selected.size())) << c.condition;
        EXPECT_EQ(study.FilterText(), QString::fromUtf8(c.condition));
        EXPECT_EQ(study.FilterName(), QStringLiteral("filtro"));
    }
}

// A computed value shown with a bound's digits lies in a range that ends there, as it is in a
// code that ends there: 0,7 - 0,4 and 0,1 + 0,2 both show "0,3" and miss 0,3 by one unit in the
// last place, on either side.
TEST(RecordFilterRanges, AComputedValueShownWithABoundsDigitsIsInTheRange)
{
    TEstudi study;
    TCurrentStudyScope current{&study};
    study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("B"), VarKind::NumMet);
    const int s = study.AddVariable(QStringLiteral("S"), VarKind::ExpAri);
    study.VariableAt(s)->SetDefaultValue(QStringLiteral("A-B"));
    const char *const rows[][2] = {
        {"0,7", "0,4"}, {"0,1", "-0,2"}, {"0,3000011", "0"}, {"0,2999989", "0"}};
    AppendRows(study, rows);
    // These two asserts make sure the differences really miss 0,3, one below and one above. The
    // range cases then test the tolerance and not exact equality. Records 2 and 3 miss 0,3 by far
    // more and stay outside "0,3_0,3".
    ASSERT_LT(study.GetCellNumber(0, s), 0.3);
    ASSERT_GT(study.GetCellNumber(1, s), 0.3);

    ExpectSelections(study, {
                                {"S=0,3_0,5", {0, 1, 2}},
                                {"S=0,1_0,3", {0, 1, 3}},
                                {"S=0,3_0,3", {0, 1}},
                                {"S<>0,3_0,3", {2, 3}},
                                {"S=_0,3", {0, 1, 3}},
                                // the order agrees: 0,7 - 0,4 is >= 0,3 and 0,1 + 0,2 not > 0,3
                                {"S>=0,3 Y S<=0,5", {0, 1, 2}},
                                {"S>0,3", {2}},
                                {"S<0,3", {3}},
                            });
}

namespace {

// A number of hundredths as typed with the decimal comma.
QString Hundredths(int cents)
{
    // Splits off the sign and pads the remainder to two digits. For example, -5 gives "-0,05" and
    // 1234 gives "12,34".
    const int magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// T := A + B against C typed with the decimal sum, and against that sum as a cut point: equal by
// the tolerance, T is <= and >= it and neither < nor >, in a filter, a checked condition and the
// condition of a COND.* function, as it is in the ranges that end there.
TEST(RecordFilterOrder, AComputedSumIsOrderedAsItsTypedDigitsAre)
{
    TEstudi study;
    TCurrentStudyScope current{&study};
    const int a = study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    const int b = study.AddVariable(QStringLiteral("B"), VarKind::NumMet);
    const int c = study.AddVariable(QStringLiteral("C"), VarKind::NumMet);
    const int t = study.AddVariable(QStringLiteral("T"), VarKind::ExpAri);
    study.VariableAt(t)->SetDefaultValue(QStringLiteral("A+B"));
    // The three fixed pairs come first. The rest come from a 32-bit linear congruential step whose
    // bits above the lowest eight are taken modulo 10000. The fixed seed makes every run type the
    // same 300 pairs.
    std::vector<std::pair<int, int>> pairs = {{487, 127}, {10, 20}, {70, -40}};
    std::uint32_t seed = 12345;
    while (pairs.size() < 300) {
        seed = seed * 1103515245u + 12345u;
        const int first = int((seed >> 8) % 10000);
        seed = seed * 1103515245u + 12345u;
        pairs.emplace_back(first, int((seed >> 8) % 10000));
    }
    std::vector<QString> sums;
    for (const auto &[x, y] : pairs) {
        const int record = study.AppendRecord(true);
        study.SetCellText(record, a, Hundredths(x));
        study.SetCellText(record, b, Hundredths(y));
        // The sum is added in whole hundredths, so C holds the exact decimal digits, while T adds
        // two rounded doubles.
        sums.push_back(Hundredths(x + y));
        study.SetCellText(record, c, sums.back());
    }
    const int n = study.RecordCount();
    std::vector<int> every(std::size_t(n), 0);
    for (int record = 0; record < n; ++record)
        every[std::size_t(record)] = record;
    int drifting = 0;
    for (int record = 0; record < n; ++record)
        drifting += study.GetCellNumber(record, t) != study.GetCellNumber(record, c) ? 1 : 0;
    // Fewer than 21 drifting records would let the order checks pass by exact equality, so the
    // test would prove nothing about tolerance.
    ASSERT_GT(drifting, 20) << "the sums must miss their digits in the last place";

    const struct
    {
        const char *condition;
        bool all;
    } filters[] = {
        {"T=C", true},
        {"T<=C", true},
        {"T>=C", true},
        {"C<=T", true},
        {"C>=T", true},
        {"T<C", false},
        {"T>C", false},
        {"C<T", false},
        {"C>T", false},
        {"NO (T<C) Y NO (T>C)", true},
        {"COND.SUMA(A;\"T<=C Y T>=C\")=VALOR.SUMA(A)", true},
        {"COND.SUMA(A;\"T<C O T>C\")=VALOR.SUMA(A)", false},
    };
    for (const auto &f : filters) {
        study.SetSelection(QString::fromUtf8(f.condition), QStringLiteral("orden"));
        EXPECT_EQ(study.FilterText(), QString::fromUtf8(f.condition));
        const std::vector<int> selected = SelectedRecords(study);
        // Each filter must select every record or none. A partial selection means some drifting
        // sums were ordered differently from their digits.
        EXPECT_EQ(selected.size(), f.all ? every.size() : 0u) << f.condition;
    }
    // Clears the filter so that the per-record checks below run with all records selected.
    study.SetSelection(QString(), QString());

    int wrong = 0;
    for (int record = 0; record < n; ++record) {
        // CheckCondition evaluates against the current record, so the loop moves through every
        // record before checking its conditions.
        study.SetCurrentRecord(record);
        const QString s = sums[std::size_t(record)];
        const std::pair<QString, bool> cases[] = {
            {QStringLiteral("T<=") + s, true},
            {QStringLiteral("T>=") + s, true},
            {QStringLiteral("T=") + s, true},
            {QStringLiteral("T<") + s, false},
            {QStringLiteral("T>") + s, false},
            {QStringLiteral("T=%1_%1").arg(s), true},
            {QStringLiteral("T=_") + s, true},
            {QStringLiteral("T=%1_").arg(s), true},
            {QStringLiteral("T>=%1 Y T<=%1").arg(s), true},
        };
        for (const auto &[condition, expected] : cases) {
            // Starts holds opposite to the expected answer, so a call that returns true without
            // setting holds still fails.
            bool holds = !expected;
            if (!CheckCondition(condition, holds) || holds != expected) {
                // Every mismatch is counted, but only the first ten are reported, to keep the
                // output short.
                if (++wrong <= 10)
                    ADD_FAILURE() << condition.toStdString() << " with A="
                                  << Hundredths(pairs[std::size_t(record)].first).toStdString()
                                  << " and B="
                                  << Hundredths(pairs[std::size_t(record)].second).toStdString();
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A computed value with no value (a division by zero, a root of a negative number, a COND.*
// statistic over no record) and a special answer lie in no range, open below or closed, as they
// satisfy no comparison.
TEST(RecordFilterMissing, AMissingResultOrASpecialAnswerLiesInNoRange)
{
    TEstudi study;
    TCurrentStudyScope current{&study};
    study.AddVariable(QStringLiteral("GASTO"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("INGRESO"), VarKind::NumMet);
    // GASTO/INGRESO: 0,1, none (by zero), none (GASTO "&"), 0,5, 0,3, 0,25.
    const char *const rows[][2] = {{"100", "1000"}, {"100", "0"},    {"&", "1000"},
                                   {"500", "1000"}, {"300", "1000"}, {"250", "1000"}};
    AppendRows(study, rows);
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    // The ratios are 0,1, none, none, 0,5, 0,3 and 0,25. "<>_0,3" selects records 1 and 2 because
    // a missing value lies in no range. RAIZ.C(GASTO-200) has no value for records 0 to 2 and
    // gives about 17,3, 10 and 7,07 for the rest. The COND.SUMA totals are 100+300+250=650 and
    // 100+500=600, the second without record 2's missing GASTO.
    ExpectSelections(study, {
                                {"GASTO/INGRESO=_0,3", {0, 4, 5}},
                                {"GASTO/INGRESO=0_0,3", {0, 4, 5}},
                                {"GASTO/INGRESO<=0,3", {0, 4, 5}},
                                {"GASTO/INGRESO=0,3_", {3, 4}},
                                {"GASTO/INGRESO<>_0,3", {1, 2, 3}},
                                {"RAIZ.C(GASTO-200)=_5", {}},
                                {"RAIZ.C(GASTO-200)=_10", {4, 5}},
                                {"RAIZ.C(GASTO-200)=0_10", {4, 5}},
                                {"COND.MEDIA(GASTO;\"INGRESO>5000\")=_300", {}},
                                {"COND.MEDIA(GASTO;\"INGRESO>5000\")=0_300", {}},
                                {"GASTO=_300", {0, 1, 4, 5}},
                                {"GASTO=&", {2}},
                                {"COND.MEDIA(INGRESO;\"GASTO/INGRESO=_0,3\")=1000", all},
                                {"COND.SUMA(GASTO;\"GASTO/INGRESO=_0,3\")=650", all},
                                {"COND.SUMA(GASTO;\"GASTO/INGRESO<>_0,3\")=600", all},
                            });
    study.SetSelection(QString(), QString());
    // Records 1 and 2 have no ratio. Each condition must still be read without error and reported
    // as false.
    for (const int record : {1, 2}) {
        study.SetCurrentRecord(record);
        for (const char *condition :
             {"GASTO/INGRESO=_0,3", "GASTO/INGRESO=0_0,3", "RAIZ.C(GASTO-200)=_5",
              "COND.MEDIA(GASTO;\"INGRESO>5000\")=_300"}) {
            bool holds = true;
            EXPECT_TRUE(CheckCondition(QString::fromUtf8(condition), holds)) << condition;
            EXPECT_FALSE(holds) << condition << " on record " << record;
        }
    }
}

// Before 30/12/1899 a date-time is held as its day minus its time of day; codes, ranges and
// comparisons order such values by the moments they stand for, on both sides of the origin.
TEST(RecordFilterMoments, DateTimesBeforeTheOriginAreOrderedByTheirMoments)
{
    TEstudi study;
    TCurrentStudyScope current{&study};
    const int fh = study.AddVariable(QStringLiteral("FH"), VarKind::FechaHora);
    const int dias = study.AddVariable(QStringLiteral("D"), VarKind::ExpAri);
    study.VariableAt(dias)->SetDefaultValue(QStringLiteral("DIAS(FH;\"30/12/1899 06:00\")"));
    // "noche" covers the moments -0,5 to 0,5 and "dia" covers -0,75 to -0,25, in days from
    // 30/12/1899 00:00.
    ASSERT_TRUE(study.AddCode(fh, QStringLiteral("noche"),
                              QStringLiteral("29/12/1899;12:00:00_30/12/1899;12:00:00")));
    ASSERT_TRUE(study.AddCode(fh, QStringLiteral("dia"),
                              QStringLiteral("29/12/1899;06:00_29/12/1899;18:00")));
    const char *days[] = {"28/12/1899", "29/12/1899", "30/12/1899", "31/12/1899"};
    std::vector<double> moments; // in days from the origin
    for (int day = 0; day < 4; ++day) {
        for (int hour = 0; hour < 24; hour += 3) {
            const int record = study.AppendRecord(true);
            study.SetCellText(record, fh,
                              QStringLiteral("%1 %2:00").arg(QLatin1String(days[day])).arg(hour));
            // The day index minus 2 puts 30/12/1899 at 0. Record 9 is day 1 at 03:00, so its
            // moment is -1 + 0,125 = -0,875, while the stored value checked below is -1,125.
            moments.push_back((day - 2) + hour / 24.0);
        }
    }
    ASSERT_EQ(study.GetCellNumber(9, fh), -1.125) << "29/12/1899 03:00 is held as -1,125";

    const auto within = [](double low, double m, double high) { return low <= m && m <= high; };
    int wrong = 0;
    for (int record = 0; record < study.RecordCount(); ++record) {
        const double m = moments[std::size_t(record)];
        const auto codes = study.VariableAt(fh)->FindCodes(record);
        std::vector<int> expected;
        if (within(-0.5, m, 0.5))
            expected.push_back(0);
        if (within(-0.75, m, -0.25))
            expected.push_back(1);
        if (std::vector<int>(codes->begin(), codes->end()) != expected && ++wrong <= 10)
            ADD_FAILURE() << "codes of " << study.GetCellText(record, fh).toStdString();
        // DIAS counts from FH to 30/12/1899 06:00, which is moment 0,25, rounded to a whole day.
        // For record 9, 0,25 + 0,875 = 1,125, which gives 1.
        const double days = std::nearbyint(0.25 - m);
        if (study.GetCellNumber(record, dias) != days && ++wrong <= 10)
            ADD_FAILURE() << "DIAS from " << study.GetCellText(record, fh).toStdString()
                          << " gives " << study.GetCellNumber(record, dias);
    }
    EXPECT_EQ(wrong, 0);

    const struct
    {
        const char *condition;
        std::function<bool(double)> holds;
    } cases[] = {
        {"FH=\"29/12/1899 12:00\"_\"30/12/1899 12:00\"",
         [&](double m) { return within(-0.5, m, 0.5); }},
        {"FH=\"29/12/1899 06:00\"_\"29/12/1899 18:00\"",
         [&](double m) { return within(-0.75, m, -0.25); }},
        {"FH>=\"29/12/1899 12:00\"", [](double m) { return m >= -0.5; }},
        {"FH>\"29/12/1899 12:00\"", [](double m) { return m > -0.5; }},
        {"FH<\"29/12/1899 12:00\"", [](double m) { return m < -0.5; }},
        {"FH<=\"29/12/1899 21:00\"", [](double m) { return m <= -0.125; }},
        {"FH=\"28/12/1899 15:00\"", [](double m) { return m == -1.375; }},
        {"FH<\"31/12/1899\"", [](double m) { return m < 1; }},
    };
    for (const auto &c : cases) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("fecha"));
        EXPECT_EQ(study.FilterText(), QString::fromUtf8(c.condition));
        std::vector<int> expected;
        for (int record = 0; record < study.RecordCount(); ++record)
            if (c.holds(moments[std::size_t(record)]))
                expected.push_back(record);
        EXPECT_EQ(SelectedRecords(study), expected) << c.condition;
    }
}

TEST_F(RecordFilter, AFailedFilterKeepsTheSelectionTextNameAndCurrentRecord)
{
    study.SetSelection(QStringLiteral("EDAD>30"), QStringLiteral("mayores"));
    study.SetCurrentRecord(2);
    // Syntax errors, unknown names, and values that are no condition.
    for (const char *bad : {"EDAD>", "NOEXISTE=1", "SEXO", "EDAD+1", "\"sin cerrar"}) {
        study.SetSelection(QString::fromUtf8(bad), QStringLiteral("nuevo"));
        // The selection, text, name and current record all stay exactly as "EDAD>30" left them.
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5})) << bad;
        EXPECT_EQ(study.SelectedCount(), 3) << bad;
        EXPECT_EQ(study.FilterText(), QStringLiteral("EDAD>30")) << bad;
        EXPECT_EQ(study.FilterName(), QStringLiteral("mayores")) << bad;
        EXPECT_EQ(study.CurrentRecord(), 2) << bad;
    }
    // An empty condition always succeeds.
    study.SetSelection(QString(), QStringLiteral("todos"));
    EXPECT_EQ(study.SelectedCount(), 6);
    // With every record selected, the current record again equals the count, which is 6.
    EXPECT_EQ(study.CurrentRecord(), 6);
}

TEST_F(RecordFilter, AConditionWithTextLeftOverIsRefusedWithTheCompilersErrorAndPosition)
{
    const QString expected =
        QStringLiteral("Se esperaba \":=\", \"[\", \"(\", \"END\", \"ELSE\" o \";\"");
    study.SetSelection(QStringLiteral("EDAD>30"), QStringLiteral("mayores"));
    study.SetCurrentRecord(2);
    const struct
    {
        const char *condition;
        // The existing comment gives what the positions count in.
        int position; // in "REG_ACT:=" + condition + ";"
    } cases[] = {
        {"EDAD>18) Y SEXO=2", 18}, // read alone, EDAD>18 would select 1, 2, 4 and 5
        {"SEXO=2; EDAD>50", 22},
        {"(SEXO=2)) O EDAD>50", 19},
    };
    for (const auto &c : cases) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("nuevo"));
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5})) << c.condition;
        EXPECT_EQ(study.SelectedCount(), 3) << c.condition;
        EXPECT_EQ(study.FilterText(), QStringLiteral("EDAD>30")) << c.condition;
        EXPECT_EQ(study.FilterName(), QStringLiteral("mayores")) << c.condition;
        EXPECT_EQ(study.CurrentRecord(), 2) << c.condition;
        EXPECT_EQ(study.FilterErrorLog().toStdString(),
                  (QStringLiteral("=> ") + QString::number(c.position) + QLatin1Char(':') +
                   expected + QLatin1Char('\r'))
                      .toStdString())
            << c.condition;
    }
    // Blanks and ";" after the condition are no tail.
    study.SetSelection(QStringLiteral("EDAD>18 Y SEXO=2 ; "), QStringLiteral("nuevo"));
    // Only records 1 (40, 2) and 5 (52, 2) qualify. Record 3 has SEXO 2, but its EDAD is missing.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 5}));
    EXPECT_EQ(study.FilterName(), QStringLiteral("nuevo"));
    EXPECT_TRUE(study.FilterErrorLog().isEmpty());
}

TEST_F(RecordFilter,
       AConditionInsideTheFilterIsReadWholeAndAnOpenQuoteOrCommentIsRefusedWhereItOpens)
{
    // NOMBRE is the fourth variable. The fixture already made the six records, so its cells are
    // filled directly.
    const int nombre = study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    const char *names[] = {"Ana", "Luis", "Eva", "Ana", "Rosa", "Juan"};
    for (int record = 0; record < 6; ++record)
        study.SetCellText(record, nombre, QString::fromUtf8(names[record]));
    study.SetSelection(QStringLiteral("EDAD>30"), QStringLiteral("mayores"));
    study.SetCurrentRecord(2);
    const struct
    {
        const char *condition;
        QString log;
    } refused[] = {
        // Read as far as "EDAD>18", the mean is 47.25 and every record would be selected.
        {"COND.MEDIA(EDAD;\"EDAD>18) Y SEXO=2\")>47", QString()},
        {"COND.VARI(EDAD;\"EDAD>18; SEXO=2\")>0", QString()},
        {"NOMBRE=\"Ana",
         QStringLiteral("=> 17:Atencion: Caracter ilegal\r")}, // in "REG_ACT:=" + condition + ";"
        {"EDAD>30 O NOMBRE=\"Ana", QStringLiteral("=> 27:Atencion: Caracter ilegal\r")},
        // Read up to the open comment, EDAD>18 would select 1, 2, 4 and 5.
        {"EDAD>18 {sin cerrar Y SEXO=2", QStringLiteral("=> 18:Atencion: Caracter ilegal\r")},
        {"COND.MEDIA(EDAD;\"EDAD>18 {Y SEXO=2\")>40", QString()},
    };
    for (const auto &c : refused) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("nuevo"));
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5})) << c.condition;
        EXPECT_EQ(study.FilterText(), QStringLiteral("EDAD>30")) << c.condition;
        EXPECT_EQ(study.FilterName(), QStringLiteral("mayores")) << c.condition;
        EXPECT_EQ(study.CurrentRecord(), 2) << c.condition;
        // An error inside the quoted inner condition of a COND.* function is expected to leave an
        // empty log. An open quote or comment in the outer condition logs its position.
        EXPECT_EQ(study.FilterErrorLog().toStdString(), c.log.toStdString()) << c.condition;
    }
    // Whole, the inner condition gives 46 and the quotes close.
    study.SetSelection(QStringLiteral("COND.MEDIA(EDAD;\"EDAD>18 Y SEXO=2\")>47"),
                       QStringLiteral("nuevo"));
    EXPECT_EQ(study.FilterName(), QStringLiteral("nuevo"));
    // EDAD>18 Y SEXO=2 takes 40 and 52, whose mean of 46 is not above 47, so nothing is selected.
    EXPECT_EQ(Selected(), std::vector<int>{});
    study.SetSelection(QStringLiteral("EDAD>30 O NOMBRE=\"Ana\""), QStringLiteral("nuevo"));
    // EDAD>30 gives 1, 2 and 5, and the name "Ana" adds 0 and 3.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 5}));
}

TEST_F(RecordFilter, ABadConditionFailsEvenWithoutRecords)
{
    TEstudi empty;
    const TCurrentStudyScope current(&empty);
    empty.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    // A study with no records still refuses a syntax error, so no filter name is recorded.
    empty.SetSelection(QStringLiteral("EDAD>"), QStringLiteral("nuevo"));
    EXPECT_EQ(empty.FilterName(), QString());
    empty.SetSelection(QStringLiteral("EDAD>1"), QStringLiteral("nuevo"));
    EXPECT_EQ(empty.FilterText(), QStringLiteral("EDAD>1"));
    EXPECT_EQ(empty.SelectedCount(), 0);
}

TEST_F(RecordFilter, FiltersAStudyThatIsNotCurrentOnItsOwnVariables)
{
    // other is never made current, yet "X>4" finds X among other's variables and selects the 5 and
    // the 9.
    TEstudi other;
    other.AddVariable(QStringLiteral("X"), VarKind::NumMet);
    for (const char *value : {"1", "5", "9"}) {
        const int record = other.AppendRecord(true);
        other.SetCellText(record, 0, QString::fromUtf8(value));
    }
    other.SetSelection(QStringLiteral("X>4"), QString());
    EXPECT_EQ(other.SelectedCount(), 2);
    EXPECT_FALSE(other.IsRecordSelected(0));
    // Its condition names nothing of the current study, which stays as it was.
    EXPECT_EQ(CurrentStudy(), &study);
    EXPECT_EQ(study.SelectedCount(), 6);
}

TEST_F(RecordFilter, ComputedVariablesAreCachedOnlyWhileTheFilterRuns)
{
    auto *doble = dynamic_cast<TVariableExpAri *>(study.VariableAt(2));
    ASSERT_NE(doble, nullptr);
    study.SetSelection(QStringLiteral("DOBLE>60 Y DOBLE<110"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 5}));
    // The cache is off once SetSelection returns, so the next read of DOBLE is computed from the
    // new EDAD of 45, giving 90.
    EXPECT_FALSE(doble->CacheOn());
    // The values follow the cells again at once.
    study.SetCellText(0, 0, QStringLiteral("45"));
    EXPECT_EQ(doble->GetValue(0), 90.0);
}

TEST_F(RecordFilter, StepsTheProgressOncePerTwentyFiveRecords)
{
    // 994 more records bring the study to 1000. The progress maximum of 40 is 1000 divided by 25.
    for (int i = 0; i < 994; ++i) {
        const int record = study.AppendRecord(true);
        study.SetCellText(record, 0, QString::number(i % 90));
    }
    ProgressRecorder progress;
    study.SetSelection(QStringLiteral("EDAD>=45"), QString());
    ASSERT_GE(progress.Events().size(), 3u);
    EXPECT_EQ(
        progress.Events().front(),
        (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Calculando valores"), 40, 0}));
    const ProgressEvent &last = progress.Events()[progress.Events().size() - 2];
    EXPECT_EQ(last, (ProgressEvent{ProgressEvent::Kind::Position, QString(), 0, 40}));
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
    // Among 15, 40, 67, &, 30 and 52, only 67 and 52 are at least 45.
    int expected = 2; // of the first six records
    for (int i = 0; i < 994; ++i)
        expected += i % 90 >= 45 ? 1 : 0;
    EXPECT_EQ(study.SelectedCount(), expected);
}

TEST_F(RecordFilter, MovingAVariableKeepsTheFilterWorking)
{
    study.SetSelection(QStringLiteral("SEXO=2"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 5}));
    // Moves SEXO to the front. The conditions below still find both variables by name at their new
    // positions.
    study.MoveVariable(1, 0, true);
    study.SetSelection(QStringLiteral("SEXO=2"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 5}));
    study.SetSelection(QStringLiteral("EDAD<20"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
}
