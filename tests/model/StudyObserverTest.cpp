/*
 * Checks the notices TEstudi sends to its observers. Each change gets an "about to" notice before
 * it and a matching notice after it, both carrying the affected range. NoticeLog registers itself
 * with a study and writes every notice as a line holding the record and variable counts of that
 * moment, so a count differs between the two lines of a pair exactly when the change happened in
 * between. Each table case builds a freshly filled study, attaches the log only after filling it
 * and compares the lines one operation gives. The later tests cover computed columns, reading a
 * file, a refused date, and an observer that leaves while it is being told.
 */
#include "model/study/StudyObserver.h"

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using vexaldrin::test::MessageBoxRecorder;

namespace {

// Writes each notice with the record and variable counts the study shows at that moment, so
// that a test sees both the order and whether the change happened between the two notices.
class NoticeLog final : public TStudyObserver
{
public:
    // Each test declares the log after its study, so the log is destroyed first and removes itself
    // while the study still exists.
    explicit NoticeLog(TEstudi &study) : m_study(study) { study.AddObserver(this); }
    ~NoticeLog() override { m_study.RemoveObserver(this); }

    std::vector<std::string> Lines;

    void RecordsAboutToBeInserted(int first, int last) override { Add("+rec?", first, last); }
    void RecordsInserted(int first, int last) override { Add("+rec", first, last); }
    void RecordsAboutToBeRemoved(int first, int last) override { Add("-rec?", first, last); }
    void RecordsRemoved(int first, int last) override { Add("-rec", first, last); }
    void CellsAboutToChange(int variable, int first, int last) override
    {
        Add("cells? v" + std::to_string(variable), first, last);
    }
    void CellsChanged(int variable, int first, int last) override
    {
        Add("cells v" + std::to_string(variable), first, last);
    }
    void VariablesAboutToBeInserted(int first, int last) override { Add("+var?", first, last); }
    void VariablesInserted(int first, int last) override { Add("+var", first, last); }
    void VariablesAboutToBeRemoved(int first, int last) override { Add("-var?", first, last); }
    void VariablesRemoved(int first, int last) override { Add("-var", first, last); }
    void VariableAboutToBeMoved(int from, int to) override { Add("move?", from, to); }
    void VariableMoved(int from, int to) override { Add("move", from, to); }
    void VariableAboutToBeRenamed(int variable) override
    {
        // Sent before the change, so the name logged is still the old one.
        Add("rename? " + m_study.GetVariableName(variable).toStdString(), variable, variable);
    }
    void VariableRenamed(int variable, const QString &oldName) override
    {
        // The name is read after the change; renaming EDAD to "anos" logs "rename EDAD>ANOS", so
        // the study stores the name in capitals.
        Add("rename " + oldName.toStdString() + ">" +
                m_study.GetVariableName(variable).toStdString(),
            variable, variable);
    }
    void SelectionAboutToChange(int first, int last) override { Add("sel?", first, last); }
    void SelectionChanged(int first, int last) override
    {
        // The count is read after the change, so it shows how many records are selected now.
        Add("sel n" + std::to_string(m_study.SelectedCount()), first, last);
    }
    void StudyAboutToBeReset() override { Add("reset?", 0, 0); }
    void StudyReset() override { Add("reset", 0, 0); }

private:
    void Add(const std::string &what, int first, int last)
    {
        // One line looks like "+rec 3..3 [4x2]": the notice, its range, then records x variables
        // at that moment.
        Lines.push_back(what + " " + std::to_string(first) + ".." + std::to_string(last) + " [" +
                        std::to_string(m_study.RecordCount()) + "x" +
                        std::to_string(m_study.VariableCount()) + "]");
    }
    TEstudi &m_study;
};

// Three records of EDAD (categorical, 1 2 3) and NOMBRE (text), all selected.
void FillStudy(TEstudi &study)
{
    study.AddVariable(QStringLiteral("EDAD"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    for (int record = 0; record < 3; ++record) {
        study.AppendRecord(true);
        study.SetCellText(record, 0, QString::number(record + 1));
        study.SetCellText(record, 1, QStringLiteral("n") + QString::number(record));
    }
    // Empty filter texts leave all three records selected, which is why a failing filter below
    // still reports n3.
    study.SetSelection(QString(), QString());
}

// A numeric PESO (variable 2) holding 1, 2 and 3.
void AddWeights(TEstudi &study)
{
    // FillStudy already added two variables, so PESO becomes variable 2.
    const int weight = study.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
    for (int record = 0; record < 3; ++record)
        study.SetCellText(record, weight, QString::number(record + 1));
}

struct NoticeCase
{
    const char *name;
    std::function<void(TEstudi &)> operation;
    std::vector<std::string> expected;
};

TEST(StudyObserver, EachOperationSendsItsNoticesAroundTheChange)
{
    // Operations that change nothing (a record index past the end, cells past the last record, a
    // move onto itself) must send no pair at all.
    const std::vector<NoticeCase> cases = {
        {"append a record",
         [](TEstudi &s) { s.AppendRecord(true); },
         {"+rec? 3..3 [3x2]", "+rec 3..3 [4x2]"}},
        {"append growing only the longest column",
         [](TEstudi &s) { s.AppendRecord(false); },
         {"+rec? 3..3 [3x2]", "+rec 3..3 [4x2]"}},
        {"delete a record",
         [](TEstudi &s) { s.DeleteRecord(1); },
         {"-rec? 1..1 [3x2]", "-rec 1..1 [2x2]"}},
        {"delete records, the range cut to the study",
         [](TEstudi &s) { s.DeleteRecords(1, 9); },
         {"-rec? 1..2 [3x2]", "-rec 1..2 [1x2]"}},
        {"delete no record", [](TEstudi &s) { s.DeleteRecord(7); }, {}},
        {"type a cell",
         [](TEstudi &s) { s.SetCellText(1, 0, QStringLiteral("5")); },
         {"cells? v0 1..1 [3x2]", "cells v0 1..1 [3x2]"}},
        {"set a number", [](TEstudi &s) { s.SetCellNumber(2, 0, 4.0); },
         {"cells? v0 2..2 [3x2]", "cells v0 2..2 [3x2]"}},
        {"set an integer", [](TEstudi &s) { s.SetCellInteger(0, 0, 4); },
         {"cells? v0 0..0 [3x2]", "cells v0 0..0 [3x2]"}},
        {"type past the last record",
         [](TEstudi &s) { s.SetCellText(5, 1, QStringLiteral("x")); },
         {"+rec? 3..5 [3x2]", "+rec 3..5 [6x2]"}},
        {"clear a variable's values",
         [](TEstudi &s) { s.ClearVariableValues(1); },
         {"cells? v1 0..2 [3x2]", "cells v1 0..2 [3x2]"}},
        {"clear a range of cells, cut to the records there are",
         [](TEstudi &s) { s.ClearCells(1, 1, 9); },
         {"cells? v1 1..2 [3x2]", "cells v1 1..2 [3x2]"}},
        {"clear cells past the last record", [](TEstudi &s) { s.ClearCells(0, 3, 9); }, {}},
        {"add a variable, its cells filled silently",
         [](TEstudi &s) { s.AddVariable(QStringLiteral("PESO"), VarKind::NumMet); },
         {"+var? 2..2 [3x2]", "+var 2..2 [3x3]"}},
        {"delete a variable",
         [](TEstudi &s) { s.DeleteVariable(0); },
         {"-var? 0..0 [3x2]", "-var 0..0 [3x1]"}},
        {"move a variable",
         [](TEstudi &s) { s.MoveVariable(0, 1, false); },
         {"move? 0..1 [3x2]", "move 0..1 [3x2]"}},
        {"move a variable onto itself", [](TEstudi &s) { s.MoveVariable(1, 1, true); }, {}},
        {"rename a variable",
         [](TEstudi &s) { s.RenameVariable(0, QStringLiteral("anos")); },
         {"rename? EDAD 0..0 [3x2]", "rename EDAD>ANOS 0..0 [3x2]"}},
        {"add a code label",
         [](TEstudi &s) { s.AddCode(0, QStringLiteral("Uno"), QStringLiteral("1")); },
         {"cells? v0 0..2 [3x2]", "cells v0 0..2 [3x2]"}},
        {"filter the records, one pair for all",
         [](TEstudi &s) { s.SetSelection(QStringLiteral("EDAD>1"), QStringLiteral("f")); },
         {"sel? 0..2 [3x2]", "sel n2 0..2 [3x2]"}},
        {"a filter that fails",
         [](TEstudi &s) { s.SetSelection(QStringLiteral("EDAD>"), QStringLiteral("f")); },
         {"sel? 0..2 [3x2]", "sel n3 0..2 [3x2]"}},
        {"mark one record",
         [](TEstudi &s) { s.SetRecordSelected(1, false); },
         {"sel? 1..1 [3x2]", "sel n2 1..1 [3x2]"}},
        {"a statement run over every record",
         [](TEstudi &s) {
             // One statement evaluated against the study changes EDAD in every record, so it
             // yields one cell pair per record rather than a single pair over 0..2.
             TEvaluador evaluator(s);
             double value = 0;
             evaluator.Evaluate(QStringLiteral("EDAD:=7;"), value, 0);
         },
         {"cells? v0 0..0 [3x2]", "cells v0 0..0 [3x2]", "cells? v0 1..1 [3x2]",
          "cells v0 1..1 [3x2]", "cells? v0 2..2 [3x2]", "cells v0 2..2 [3x2]"}},
        {"a statement assigning the selection",
         [](TEstudi &s) {
             TEvaluador evaluator(s);
             double value = 0;
             // The selection is recomputed record by record. Records 0 and 1 keep the count at 2,
             // because record 0 was deselected and record 1 has EDAD 2, and record 2 drops it to
             // 1.
             evaluator.Evaluate(QStringLiteral("REG_ACT:=EDAD=2;"), value, 0);
         },
         {"sel? 0..0 [3x2]", "sel n2 0..0 [3x2]", "sel? 1..1 [3x2]", "sel n2 1..1 [3x2]",
          "sel? 2..2 [3x2]", "sel n1 2..2 [3x2]"}},
        {"empty the study", [](TEstudi &s) { s.Clear(); }, {"reset? 0..0 [3x2]", "reset 0..0 [0x0]"}},
        {"open a file that is not there",
         [](TEstudi &s) { s.Open(QStringLiteral("/nonexistent/x.kvt"), true, false); },
         {"reset? 0..0 [3x2]", "reset 0..0 [0x0]"}},
    };
    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Like the study, it is new for each case, so no case sees what an earlier one left
        // behind.
        MessageBoxRecorder boxes;
        TEstudi study;
        FillStudy(study);
        // Attached after FillStudy, so only the notices of the operation under test are logged.
        NoticeLog log(study);
        c.operation(study);
        EXPECT_EQ(log.Lines, c.expected);
    }
}

TEST(StudyObserver, AComputedExpressionChangesEveryCellOfItsColumn)
{
    TEstudi study;
    const TCurrentStudyScope current(&study);
    FillStudy(study);
    AddWeights(study);
    // DOBLE is variable 3, after EDAD, NOMBRE and PESO, which is why the pair below names v3 with
    // four variables.
    const int index = study.AddVariable(QStringLiteral("DOBLE"), VarKind::ExpAri);
    NoticeLog log(study);
    // Giving the expression recomputes the whole column in one pair; record 2 holds PESO 3, so
    // DOBLE is 6.
    study.VariableAt(index)->SetDefaultValue(QStringLiteral("PESO*2"));
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"cells? v3 0..2 [3x4]", "cells v3 0..2 [3x4]"}));
    EXPECT_EQ(study.GetCellText(2, index), QStringLiteral("6"));
}

TEST(StudyObserver, DeletingAVariableAnExpressionNeedsResetsItsCells)
{
    MessageBoxRecorder boxes;
    TEstudi study;
    const TCurrentStudyScope current(&study);
    FillStudy(study);
    AddWeights(study);
    const int index = study.AddVariable(QStringLiteral("DOBLE"), VarKind::ExpAri);
    study.VariableAt(index)->SetDefaultValue(QStringLiteral("PESO*2"));
    ASSERT_EQ(study.GetCellText(2, index), QStringLiteral("6"));
    NoticeLog log(study);
    // Deleting PESO shifts DOBLE from 3 to 2. The variable pair comes first, then DOBLE's cells
    // are rewritten in a pair of their own, and they read 0 once PESO is gone.
    study.DeleteVariable(2);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"-var? 2..2 [3x4]", "-var 2..2 [3x3]",
                                                   "cells? v2 0..2 [3x3]",
                                                   "cells v2 0..2 [3x3]"}));
    EXPECT_EQ(study.GetCellText(2, 2), QStringLiteral("0"));
}

TEST(StudyObserver, ReadingAStudySendsOnlyTheResetPair)
{
    MessageBoxRecorder boxes;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("s.kvt"));
    TEstudi written;
    FillStudy(written);
    ASSERT_TRUE(written.SaveToFile(path, true));

    TEstudi study;
    NoticeLog log(study);
    // Filling the study from the file sends no record or variable notices, only the reset pair
    // around the whole read, from 0x0 to 3x2.
    ASSERT_TRUE(study.Open(path, true, false));
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"reset? 0..0 [0x0]", "reset 0..0 [3x2]"}));
}

TEST(StudyObserver, ATextThatIsNoDateChangesNothingAndSendsNothing)
{
    TEstudi study;
    study.AddVariable(QStringLiteral("DIA"), VarKind::Fecha);
    study.AppendRecord(true);
    NoticeLog log(study);
    // The text is refused by a throw before any notice is sent, so observers never see a pair
    // without its change.
    EXPECT_ANY_THROW(study.SetCellText(0, 0, QStringLiteral("no date")));
    EXPECT_TRUE(log.Lines.empty());
}

// An observer that stops listening on its first notice.
class OneShot final : public TStudyObserver
{
public:
    explicit OneShot(TEstudi &study) : m_study(study) {}
    int Heard = 0;
    void CellsAboutToChange(int, int, int) override
    {
        ++Heard;
        // The study is in the middle of telling its observers when this one leaves.
        m_study.RemoveObserver(this);
    }

private:
    TEstudi &m_study;
};

TEST(StudyObserver, AnObserverMayLeaveWhileItIsTold)
{
    TEstudi study;
    FillStudy(study);
    OneShot first(study);
    study.AddObserver(&first);
    // Added twice but held once: removing it once on the first notice is enough, so the second
    // edit is not heard.
    study.AddObserver(&first); // twice counts once
    NoticeLog log(study);
    study.SetCellText(0, 0, QStringLiteral("2"));
    study.SetCellText(1, 0, QStringLiteral("2"));
    EXPECT_EQ(first.Heard, 1);
    // The log, added after OneShot, still gets both pairs, so a removal during a notice does not
    // make the study skip the next observer.
    EXPECT_EQ(log.Lines.size(), 4u);
}

} // namespace
