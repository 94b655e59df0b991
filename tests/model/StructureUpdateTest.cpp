/*
 * Tests how a study takes over the variable definitions of a design saved in another study file.
 * ListVariableDifferences appends one line per differing property under a header and reports
 * whether anything differed. UpdateVariableStructure loads the design, shows those lines in a memo
 * and asks in a box whether to replace the definitions; on yes it copies them position by
 * position, while the records stay in place. The fixture keeps its own study current for the whole
 * test, and recorders catch the memo and the boxes and answer with a set reply. A failed load or a
 * different variable count is reported in a box and leaves the study current and usable.
 */
#include "model/study/StructureUpdate.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/MessageBoxes.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <utility>
#include <vector>

using vexaldrin::test::MemoRecorder;
using vexaldrin::test::MessageBoxRecorder;

namespace {

// Each test gets a fresh temporary folder and study. current is declared after study, so the scope
// making the study current begins after the study is built and ends before it is destroyed.
class StructureUpdate : public ::testing::Test
{
protected:
    // Gives paths inside the temporary folder, which is removed when the test ends.
    QString Path(const char *name) const
    {
        return QDir(dir.path()).filePath(QString::fromUtf8(name));
    }
    // Saves a study of the variables (name, kind) without records.
    void SaveDesign(const char *file, const std::vector<std::pair<QString, int>> &variables,
                    const std::function<void(TEstudi &)> &adjust = {}) const
    {
        // The design is a separate study, made current by its own scope while its variables are
        // added and it is saved.
        TEstudi design;
        const TCurrentStudyScope scope(&design);
        for (const auto &[name, kind] : variables)
            design.AddVariable(name, kind);
        if (adjust)
            adjust(design);
        ASSERT_TRUE(design.SaveToFile(Path(file), true));
    }

    QTemporaryDir dir;
    TEstudi study;
    TCurrentStudyScope current{&study};
};

} // namespace

TEST_F(StructureUpdate, IdenticalDefinitionsListNothing)
{
    const int a = study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    const int b = study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    QStringList lines{QStringLiteral("before")};
    // Setting B's stored name to A makes the two definitions equal, so nothing is reported and the
    // existing lines stay untouched.
    study.VariableAt(b)->SetStoredName(QStringLiteral("A"));
    EXPECT_FALSE(study.ListVariableDifferences(*study.VariableAt(a), *study.VariableAt(b), lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("before")});
}

TEST_F(StructureUpdate, DifferencesAreListedUnderAHeader)
{
    const int a = study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    const int b = study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    // Both variables get two jumps and code one, but only B's second jump names B. The differences
    // are therefore the name, the label set below, the code count after B's extra code, and the
    // jump listed with index 1.
    for (const int v : {a, b}) {
        study.AddJump(v, QStringLiteral("A"), false, QString(), QStringLiteral("A=1"));
        study.AddJump(v, v == a ? QStringLiteral("A") : QStringLiteral("B"), false, QString(),
                      QStringLiteral("A=2"));
        study.AddCode(v, QStringLiteral("one"), QStringLiteral("1"));
    }
    study.VariableAt(b)->SetLabel(QStringLiteral("other"));
    study.AddCode(b, QStringLiteral("two"), QStringLiteral("2"));
    QStringList lines;
    EXPECT_TRUE(study.ListVariableDifferences(*study.VariableAt(a), *study.VariableAt(b), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Diferencias entre A - B :"),
                                  QStringLiteral("Nombre"), QStringLiteral("Texto extra"),
                                  QStringLiteral("número códigos"),
                                  QStringLiteral("Variable salto 1")}));
}

TEST_F(StructureUpdate, AComputedVariableHasNoRulesToCompare)
{
    const int a = study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    const int e = study.AddVariable(QStringLiteral("A2"), VarKind::ExpAri);
    // Once the names match, the kind differs. The computed variable brings no entry value or jump
    // count into the comparison.
    study.VariableAt(e)->SetStoredName(QStringLiteral("A"));
    QStringList lines;
    EXPECT_TRUE(study.ListVariableDifferences(*study.VariableAt(a), *study.VariableAt(e), lines));
    EXPECT_TRUE(lines.contains(QStringLiteral("Tipo")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Valor de Intro")));
    EXPECT_FALSE(lines.contains(QStringLiteral("nº saltos")));
}

TEST_F(StructureUpdate, NoKeepsTheDefinitionsAndYesCopiesThem)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    // A record holding 7 in column 0 shows whether the data survive the update.
    study.SetCellText(study.AppendRecord(true), 0, QStringLiteral("7"));
    SaveDesign("design.kvt", {{QStringLiteral("A"), VarKind::CatNom}, {QStringLiteral("B"), VarKind::CatNom}},
               [](TEstudi &design) {
                   design.VariableAt(0)->SetLabel(QStringLiteral("Edad"));
                   design.AddCode(0, QStringLiteral("siete"), QStringLiteral("7"));
               });
    // A saved study has its entry fields sized; so does this one.
    for (const int v : {0, 1})
        study.VariableAt(v)->RecordingField = study.ComputeEntrySize(v);
    // The flag is cleared so the No branch can be seen to leave it unchanged.
    study.SetModified(false);
    {
        MessageBoxRecorder boxes;
        MemoRecorder memo;
        // On No, the update returns false after showing the differences once and asking once, and
        // the label stays empty.
        boxes.Answer(vexaldrin::IdNo);
        EXPECT_FALSE(UpdateVariableStructure(study, Path("design.kvt")));
        ASSERT_EQ(memo.Shown().size(), 1u);
        // Only variable 0 differs, so there is one header. It reads A - A because the study's A is
        // compared with the design's A, and an empty line closes the block.
        EXPECT_EQ(memo.Shown()[0],
                  (QStringList{QStringLiteral("Diferencias entre A - A :"),
                               QStringLiteral("Texto extra"), QStringLiteral("número códigos"),
                               QString()}));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Sustituir"));
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8("¿Desea sustituir la definición de las "
                                                       "variables por las nuevas?"));
        EXPECT_EQ(study.VariableAt(0)->GetLabel(), QString());
        EXPECT_FALSE(study.Modified());
    }
    MessageBoxRecorder boxes;
    MemoRecorder memo;
    boxes.Answer(vexaldrin::IdYes);
    // On Yes, the label and code are copied, the record keeps its 7, and the study is marked
    // modified and stays current.
    EXPECT_TRUE(UpdateVariableStructure(study, Path("design.kvt")));
    EXPECT_EQ(study.VariableAt(0)->GetLabel(), QStringLiteral("Edad"));
    EXPECT_EQ(study.GetCodeName(0, 0), QStringLiteral("siete"));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("7"));
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(CurrentStudy(), &study);
}

TEST_F(StructureUpdate, CopiesPositionByPositionWhenNamesAreSwapped)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("B"), VarKind::Alfanumerica);
    const int record = study.AppendRecord(true);
    study.SetCellText(record, 0, QStringLiteral("5"));
    study.SetCellText(record, 1, QStringLiteral("hola"));
    // The design swaps the names and kinds, so position 0 becomes the alphanumeric B and position
    // 1 the CatNom A.
    SaveDesign("swapped.kvt",
               {{QStringLiteral("B"), VarKind::Alfanumerica}, {QStringLiteral("A"), VarKind::CatNom}});
    MessageBoxRecorder boxes;
    MemoRecorder memo;
    boxes.Answer(vexaldrin::IdYes);
    ASSERT_TRUE(UpdateVariableStructure(study, Path("swapped.kvt")));
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("B"));
    EXPECT_EQ(study.GetVariableName(1), QStringLiteral("A"));
    EXPECT_EQ(study.VariableAt(0)->GetKind(), VarKind::Alfanumerica);
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::CatNom);
    // The records stay where they were, in the new kinds.
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("5"));
    // The text hola reads back empty under the CatNom kind now at position 1.
    EXPECT_EQ(study.GetCellText(0, 1), QString());
}

TEST_F(StructureUpdate, ASynonymCopiedBeforeItsTargetKeepsItsTarget)
{
    study.AddVariable(QStringLiteral("X"), VarKind::Sinonimo);
    study.AddVariable(QStringLiteral("Y"), VarKind::CatNom);
    SaveDesign("synonym.kvt",
               {{QStringLiteral("S"), VarKind::Sinonimo}, {QStringLiteral("B"), VarKind::CatNom}},
               [](TEstudi &design) {
                   // The design's synonym S points at its variable 1, B.
                   dynamic_cast<TVariableSinonimo &>(*design.VariableAt(0))
                       .SetTarget(design.GetVariable(1));
               });
    MessageBoxRecorder boxes;
    MemoRecorder memo;
    boxes.Answer(vexaldrin::IdYes);
    ASSERT_TRUE(UpdateVariableStructure(study, Path("synonym.kvt")));
    // The synonym names its target by its place in the design, the place it takes here too.
    const auto *synonym = dynamic_cast<const TVariableSinonimo *>(study.VariableAt(0));
    ASSERT_NE(synonym, nullptr);
    // After the copy, the synonym at position 0 targets the study's own variable 1, which now
    // carries the name B.
    EXPECT_EQ(synonym->TargetCell(), study.GetVariable(1));
    EXPECT_EQ(study.GetVariableName(1), QStringLiteral("B"));
}

TEST_F(StructureUpdate, ARawColumnStaysRawUnderADictionaryDesign)
{
    const int v = study.AddVariable(QStringLiteral("CODE"), VarKind::CatNom);
    // Three hundred distinct values go into CODE before the check that the column is not in
    // dictionary mode.
    for (int i = 0; i < 300; ++i)
        study.SetCellText(study.AppendRecord(true), v, QString::number(i));
    auto *column = dynamic_cast<TVariableEntera *>(study.VariableAt(v));
    ASSERT_NE(column, nullptr);
    ASSERT_FALSE(column->DictionaryMode());
    SaveDesign("design.kvt", {{QStringLiteral("CODE"), VarKind::CatNom}},
               [](TEstudi &design) { design.VariableAt(0)->SetLabel(QStringLiteral("Código")); });

    MessageBoxRecorder boxes;
    MemoRecorder memo;
    boxes.Answer(vexaldrin::IdYes);
    ASSERT_TRUE(UpdateVariableStructure(study, Path("design.kvt")));
    column = dynamic_cast<TVariableEntera *>(study.VariableAt(v));
    EXPECT_EQ(column->GetLabel(), QString::fromUtf8("Código"));
    // Copying the label leaves the column raw, four characters wide, and the last record still
    // reads 299.
    EXPECT_FALSE(column->DictionaryMode());
    EXPECT_EQ(column->ValueWidth(), 4);
    EXPECT_EQ(study.GetCellText(299, v), QStringLiteral("299"));

    // The study still saves and reads back whole.
    ASSERT_TRUE(study.SaveToFile(Path("data.kvt"), true));
    TEstudi reopened;
    const TCurrentStudyScope scope(&reopened);
    ASSERT_TRUE(reopened.Open(Path("data.kvt"), true, false));
    EXPECT_EQ(reopened.GetCellText(299, 0), QStringLiteral("299"));
}

TEST_F(StructureUpdate, FailuresAreReportedAndLeaveTheStudyCurrent)
{
    study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("B"), VarKind::NumMet);
    const int twice = study.AddVariable(QStringLiteral("C"), VarKind::ExpAri);
    // C doubles A, so with A at 4 it reads 8.
    study.VariableAt(twice)->SetDefaultValue(QStringLiteral("A*2"));
    study.SetCellText(study.AppendRecord(true), 0, QStringLiteral("4"));
    {
        // The file starts like a study but holds none. The block closes it before any load reads
        // it.
        QFile broken(Path("broken.kvt"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("KVT4.0 not really a study");
    }
    // A design with one variable, set against the study's three.
    SaveDesign("short.kvt", {{QStringLiteral("A"), VarKind::NumMet}});

    struct Case
    {
        const char *file;
        const char *caption;
        const char *text;
    };
    // Each failure is checked through its last box, and the study must still be current
    // afterwards.
    for (const Case &c : {Case{"broken.kvt", "Cargar", "No se puede cargar el estudio"},
                          Case{"missing.kvt", "Cargar", "No se puede cargar el estudio"},
                          Case{"short.kvt", "Comprueba", "Número de variables diferente"}}) {
        SCOPED_TRACE(c.file);
        MessageBoxRecorder boxes;
        EXPECT_FALSE(UpdateVariableStructure(study, Path(c.file)));
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Last().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(CurrentStudy(), &study);
        // Compiling after the other study is gone reaches this study's variables.
        study.MoveVariable(1, 0, true);
        EXPECT_EQ(study.GetCellText(0, twice), QStringLiteral("8"));
        study.MoveVariable(0, 1, true);
    }
}
