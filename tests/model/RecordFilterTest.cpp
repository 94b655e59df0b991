// The record filter with the expression language's own evaluator.

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// EDAD (numeric), SEXO (categorical) and the expression DOBLE = EDAD*2 over six records; the
// study is current.
class RecordFilter : public ::testing::Test
{
protected:
    void SetUp() override { Fill(study); }

    static void Fill(TEstudi &s)
    {
        s.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        s.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        const int doble = s.AddVariable(QStringLiteral("DOBLE"), VarKind::ExpAri);
        s.VariableAt(doble)->SetDefaultValue(QStringLiteral("EDAD*2"));
        const char *rows[][2] = {{"15", "1"}, {"40", "2"}, {"67", "1"},
                                 {"&", "2"},  {"30", "1"}, {"52", "2"}};
        for (const auto &row : rows) {
            const int record = s.AppendRecord(true);
            s.SetCellText(record, 0, QString::fromUtf8(row[0]));
            s.SetCellText(record, 1, QString::fromUtf8(row[1]));
        }
    }

    std::vector<int> Selected() const
    {
        std::vector<int> records;
        for (int record = 0; record < study.RecordCount(); ++record)
            if (study.IsRecordSelected(record))
                records.push_back(record);
        return records;
    }

    TEstudi study;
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
    const char *rows[][2] = {{"0,7", "0,4"}, {"0,1", "-0,2"}, {"0,3000011", "0"}, {"0,2999989", "0"}};
    for (const auto &row : rows) {
        const int record = study.AppendRecord(true);
        study.SetCellText(record, 0, QString::fromUtf8(row[0]));
        study.SetCellText(record, 1, QString::fromUtf8(row[1]));
    }
    ASSERT_LT(study.GetCellNumber(0, s), 0.3);
    ASSERT_GT(study.GetCellNumber(1, s), 0.3);

    const struct
    {
        const char *condition;
        std::vector<int> selected;
    } cases[] = {
        {"S=0,3_0,5", {0, 1, 2}},
        {"S=0,1_0,3", {0, 1, 3}},
        {"S=0,3_0,3", {0, 1}},
        {"S<>0,3_0,3", {2, 3}},
        {"S=_0,3", {0, 1, 3}},
    };
    for (const auto &c : cases) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("rango"));
        std::vector<int> selected;
        for (int record = 0; record < study.RecordCount(); ++record)
            if (study.IsRecordSelected(record))
                selected.push_back(record);
        EXPECT_EQ(selected, c.selected) << c.condition;
    }
}

TEST_F(RecordFilter, AFailedFilterKeepsTheSelectionTextNameAndCurrentRecord)
{
    study.SetSelection(QStringLiteral("EDAD>30"), QStringLiteral("mayores"));
    study.SetCurrentRecord(2);
    // Syntax errors, unknown names, and values that are no condition.
    for (const char *bad : {"EDAD>", "NOEXISTE=1", "SEXO", "EDAD+1", "\"sin cerrar"}) {
        study.SetSelection(QString::fromUtf8(bad), QStringLiteral("nuevo"));
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5})) << bad;
        EXPECT_EQ(study.SelectedCount(), 3) << bad;
        EXPECT_EQ(study.FilterText(), QStringLiteral("EDAD>30")) << bad;
        EXPECT_EQ(study.FilterName(), QStringLiteral("mayores")) << bad;
        EXPECT_EQ(study.CurrentRecord(), 2) << bad;
    }
    // An empty condition always succeeds.
    study.SetSelection(QString(), QStringLiteral("todos"));
    EXPECT_EQ(study.SelectedCount(), 6);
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
    EXPECT_EQ(Selected(), (std::vector<int>{1, 5}));
    EXPECT_EQ(study.FilterName(), QStringLiteral("nuevo"));
    EXPECT_TRUE(study.FilterErrorLog().isEmpty());
}

TEST_F(RecordFilter, AConditionInsideTheFilterIsReadWholeAndAnOpenQuoteIsRefusedWhereItOpens)
{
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
    };
    for (const auto &c : refused) {
        study.SetSelection(QString::fromUtf8(c.condition), QStringLiteral("nuevo"));
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5})) << c.condition;
        EXPECT_EQ(study.FilterText(), QStringLiteral("EDAD>30")) << c.condition;
        EXPECT_EQ(study.FilterName(), QStringLiteral("mayores")) << c.condition;
        EXPECT_EQ(study.CurrentRecord(), 2) << c.condition;
        EXPECT_EQ(study.FilterErrorLog().toStdString(), c.log.toStdString()) << c.condition;
    }
    // Whole, the inner condition gives 46 and the quotes close.
    study.SetSelection(QStringLiteral("COND.MEDIA(EDAD;\"EDAD>18 Y SEXO=2\")>47"),
                       QStringLiteral("nuevo"));
    EXPECT_EQ(study.FilterName(), QStringLiteral("nuevo"));
    EXPECT_EQ(Selected(), std::vector<int>{});
    study.SetSelection(QStringLiteral("EDAD>30 O NOMBRE=\"Ana\""), QStringLiteral("nuevo"));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 5}));
}

TEST_F(RecordFilter, ABadConditionFailsEvenWithoutRecords)
{
    TEstudi empty;
    const TCurrentStudyScope current(&empty);
    empty.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    empty.SetSelection(QStringLiteral("EDAD>"), QStringLiteral("nuevo"));
    EXPECT_EQ(empty.FilterName(), QString());
    empty.SetSelection(QStringLiteral("EDAD>1"), QStringLiteral("nuevo"));
    EXPECT_EQ(empty.FilterText(), QStringLiteral("EDAD>1"));
    EXPECT_EQ(empty.SelectedCount(), 0);
}

TEST_F(RecordFilter, FiltersAStudyThatIsNotCurrentOnItsOwnVariables)
{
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
    EXPECT_FALSE(doble->CacheOn());
    // The values follow the cells again at once.
    study.SetCellText(0, 0, QStringLiteral("45"));
    EXPECT_EQ(doble->GetValue(0), 90.0);
}

TEST_F(RecordFilter, StepsTheProgressOncePerTwentyFiveRecords)
{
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
    int expected = 2; // of the first six records
    for (int i = 0; i < 994; ++i)
        expected += i % 90 >= 45 ? 1 : 0;
    EXPECT_EQ(study.SelectedCount(), expected);
}

TEST_F(RecordFilter, MovingAVariableKeepsTheFilterWorking)
{
    study.SetSelection(QStringLiteral("SEXO=2"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 5}));
    study.MoveVariable(1, 0, true);
    study.SetSelection(QStringLiteral("SEXO=2"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 5}));
    study.SetSelection(QStringLiteral("EDAD<20"), QString());
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
}
