// A year written with two digits is the same year wherever a date is read: typed into a cell,
// in a code, in a condition's date literal, in a value list and in the compact form of entry.

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/support/StrUtils.h"
#include "platform/Conversions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

struct YearCase
{
    const char *yy;
    int year;
};

constexpr YearCase YearCases[] = {
    {"00", 2000}, {"49", 2049}, {"50", 1950}, {"75", 1975}, {"99", 1999}};

QString Typed(const YearCase &c)
{
    return QStringLiteral("1/1/") + QLatin1String(c.yy);
}

} // namespace

TEST(TwoDigitYears, EveryPlaceADateIsReadTakes00To49To2000sAnd50To99To1900s)
{
    TEstudi study;
    const TCurrentStudyScope current(&study);
    const int f = study.AddVariable(QStringLiteral("F"), VarKind::Fecha);
    const int n = int(std::size(YearCases));
    // Records 0..n-1 typed as 1/1/yy, records n..2n-1 in the compact form 0101yy.
    for (const YearCase &c : YearCases) {
        ASSERT_TRUE(study.AddCode(f, QLatin1String(c.yy), Typed(c))) << c.yy;
        study.SetCellText(study.AppendRecord(true), f, Typed(c));
    }
    for (const YearCase &c : YearCases)
        study.SetCellText(study.AppendRecord(true), f,
                          ExpandCompactDate(QStringLiteral("0101") + QLatin1String(c.yy)));

    for (int i = 0; i < n; ++i) {
        const YearCase &c = YearCases[i];
        SCOPED_TRACE(c.yy);
        const double expected = vexaldrin::EncodeDate(c.year, 1, 1);
        EXPECT_EQ(study.GetCellNumber(i, f), expected) << "typed";
        EXPECT_EQ(study.GetCellText(i, f), QStringLiteral("01/01/%1").arg(c.year));
        EXPECT_EQ(study.GetCellNumber(n + i, f), expected) << "compact";
        EXPECT_EQ(vexaldrin::StrToDate(Typed(c)), expected);

        const auto codes = study.VariableAt(f)->FindCodes(i);
        EXPECT_EQ(std::vector<int>(codes->begin(), codes->end()), std::vector<int>{i}) << "code";

        int pos = 1;
        double scanned = 0;
        EXPECT_TRUE(TEvaluador::ScanDate(Typed(c), pos, scanned));
        EXPECT_EQ(scanned, expected) << "value list";

        study.SetSelection(QStringLiteral("F=\"%1\"").arg(Typed(c)), QStringLiteral("fecha"));
        std::vector<int> selected;
        for (int record = 0; record < study.RecordCount(); ++record)
            if (study.IsRecordSelected(record))
                selected.push_back(record);
        EXPECT_EQ(selected, (std::vector<int>{i, n + i})) << "filter literal";
    }
}

// A year written with three or four digits is the year as written, wherever a date is read:
// 01/01/0075 is the year 75 in a typed cell, in a code and in a condition's literal alike, and
// none of them is 1975.
TEST(TwoDigitYears, AYearWrittenWithThreeOrFourDigitsIsThatYearEverywhere)
{
    const struct
    {
        const char *yyyy;
        int year;
    } cases[] = {{"0001", 1},  {"049", 49},  {"0050", 50},
                 {"0075", 75}, {"0099", 99}, {"1975", 1975}};
    TEstudi study;
    const TCurrentStudyScope current(&study);
    const int f = study.AddVariable(QStringLiteral("F"), VarKind::Fecha);
    const auto written = [](const char *yyyy) {
        return QStringLiteral("01/01/") + QLatin1String(yyyy);
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(study.AddCode(f, QLatin1String(c.yyyy), written(c.yyyy))) << c.yyyy;
        study.SetCellText(study.AppendRecord(true), f, written(c.yyyy));
    }
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.yyyy);
        const double expected = vexaldrin::EncodeDate(c.year, 1, 1);
        EXPECT_EQ(study.GetCellNumber(i, f), expected) << "typed";

        const auto codes = study.VariableAt(f)->FindCodes(i);
        EXPECT_EQ(std::vector<int>(codes->begin(), codes->end()), std::vector<int>{i}) << "code";

        int pos = 1;
        double scanned = 0;
        EXPECT_TRUE(TEvaluador::ScanDate(written(c.yyyy), pos, scanned));
        EXPECT_EQ(scanned, expected) << "value list";

        study.SetSelection(QStringLiteral("F=\"%1\"").arg(written(c.yyyy)),
                           QStringLiteral("fecha"));
        std::vector<int> selected;
        for (int record = 0; record < study.RecordCount(); ++record)
            if (study.IsRecordSelected(record))
                selected.push_back(record);
        EXPECT_EQ(selected, std::vector<int>{i}) << "filter literal";
    }
}
