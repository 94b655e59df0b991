// Keeping rules, condition codes, bases and computed variables in step with the variable list.

#include "expr/AnaLex.h"
#include "expr/Evaluador.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableVirtual.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using vexaldrin::test::MemoRecorder;
using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// Copies the list into a std::vector so gtest can compare it with a braced list and print both
// sides when they differ.
std::vector<int> Indexes(const TIntegerList &list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Whether stored code holds on a record of the current study.
bool HoldsOn(TEstudi &study, int record, const QByteArray &code)
{
    // The record is made current first because the stored code is checked against the current
    // record; holds starts false, so a check that fails without setting it reads as not holding,
    // and EXPECT_TRUE also marks the test failed.
    study.SetCurrentRecord(record);
    bool holds = false;
    EXPECT_TRUE(CheckStoredCondition(code, holds));
    return holds;
}

// EDAD (0), SEXO (1), PESO (2), the virtual V (3) with the codes EDAD>=18 and SEXO=2, and the
// expression E (4) = EDAD*2; SEXO jumps to PESO when EDAD<18, PESO is skipped when SEXO=1,
// EDAD warns when EDAD>120, PESO is weighted by EDAD, and the base ADULTOS is EDAD>=18.
class ExpressionUpkeep : public ::testing::Test
{
protected:
    // Fill is static and takes the study so its ASSERT_* checks, which need a function returning
    // void, end only the fill when a step fails.
    void SetUp() override { Fill(study); }

    static void Fill(TEstudi &s)
    {
        // The order of adding fixes the indexes every test starts from: EDAD 0, SEXO 1, PESO 2, V
        // 3, E 4.
        s.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        s.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        s.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
        s.AddVariable(QStringLiteral("V"), VarKind::Virtual);
        s.AddVariable(QStringLiteral("E"), VarKind::ExpAri);
        // V's codes are numbered from 1 in the order added, so a record aged 40 with SEXO 2 gets
        // the list {1, 2}.
        ASSERT_TRUE(s.AddCode(3, QStringLiteral("Mayor"), QStringLiteral("EDAD>=18")));
        ASSERT_TRUE(s.AddCode(3, QStringLiteral("Mujer"), QStringLiteral("SEXO=2")));
        s.VariableAt(4)->SetDefaultValue(QStringLiteral("EDAD*2"));
        // The jump belongs to SEXO (index 1) and PESO is its target; the condition is about EDAD,
        // so deleting or renaming EDAD reaches it.
        ASSERT_TRUE(s.AddJump(1, QStringLiteral("PESO"), true, QStringLiteral("menor"),
                              QStringLiteral("EDAD<18")));
        ASSERT_TRUE(
            s.AddFilter(2, QString(), true, QStringLiteral("hombre"), QStringLiteral("SEXO=1")));
        ASSERT_TRUE(s.AddControl(0, QStringLiteral("EDAD>120"), QStringLiteral("Edad imposible"),
                                 true, true));
        ASSERT_TRUE(s.SetBase(QStringLiteral("ADULTOS"), QStringLiteral("EDAD>=18"), true));
        // The weighting is set by index and by name; the moving test shows the index being found
        // again from WeightingName.
        s.VariableAt(2)->WeightingIndex = 0;
        s.VariableAt(2)->WeightingName = QStringLiteral("EDAD");
        // Record 0 is a 15-year-old man, record 1 a 40-year-old woman, and record 2 an age of 130
        // that trips the EDAD>120 control; E gives 30, 80 and 260 for them.
        const char *rows[][3] = {{"15", "1", "50"}, {"40", "2", "70"}, {"130", "1", "80"}};
        for (const auto &row : rows) {
            const int record = s.AppendRecord(true);
            for (int v = 0; v < 3; ++v)
                s.SetCellText(record, v, QString::fromUtf8(row[v]));
        }
        // Cleared so that a test can tell whether a later change marks the study modified again.
        s.SetModified(false);
    }

    // Looks the name up each time, so tests keep finding a variable after moves and deletions have
    // shifted it.
    int Index(const char *name) const { return study.IndexOfVariable(QString::fromUtf8(name)); }
    TVariableExpAri &Expression() const
    {
        // Valid only while a variable named E exists and has the computed kind; otherwise the cast
        // gives null.
        return *dynamic_cast<TVariableExpAri *>(study.VariableAt(Index("E")));
    }
    std::vector<int> CodesOfV(int record) const
    {
        // V's value for a record is the list of its code numbers whose conditions hold there.
        const auto *v = dynamic_cast<TVariableVirtual *>(study.VariableAt(Index("V")));
        return Indexes(*v->GetValueList(record));
    }

    TEstudi study;
    // Declared after study, so it is built after it and destroyed before it; the study stays
    // current for the whole test.
    TCurrentStudyScope m_current{&study};
};

} // namespace

// ---- recompiling ----------------------------------------------------------------------------

TEST_F(ExpressionUpkeep, DeletingAVariableDropsWhatNamedItSilently)
{
    // Both recorders must stay empty: dropping what named a deleted variable opens no memo and no
    // progress window.
    MemoRecorder memo;
    ProgressRecorder progress;
    // Deleting EDAD moves SEXO, PESO, V and E down one place each.
    study.DeleteVariable(0);

    const int sexo = Index("SEXO");
    const int peso = Index("PESO");
    // The jump EDAD<18 and the base EDAD>=18 are removed outright, while V's first code stays with
    // an empty condition.
    EXPECT_EQ(study.JumpCount(sexo), 0);
    EXPECT_EQ(study.BaseCount(), 0);
    EXPECT_EQ(study.GetCodeValue(Index("V"), 0), QString());
    EXPECT_EQ(study.CodeCount(Index("V")), 2); // the code stays, without condition
    // E's text becomes "0", so record 1 gives 0 where it gave 40*2 = 80 before.
    EXPECT_EQ(Expression().GetDefaultValue(), QStringLiteral("0"));
    EXPECT_EQ(Expression().GetValue(1), 0.0);
    // -1 marks that PESO is no longer weighted, since its weighting variable is gone.
    EXPECT_EQ(study.VariableAt(peso)->WeightingIndex, -1);
    EXPECT_TRUE(memo.Shown().empty());
    EXPECT_TRUE(progress.Events().empty());

    // What did not name it runs on the variables where they are now.
    ASSERT_EQ(study.FilterCount(peso), 1);
    // The filter SEXO=1 now reads SEXO at index 0: record 0 (SEXO 1) passes it and record 1 (SEXO
    // 2) does not.
    EXPECT_TRUE(HoldsOn(study, 0, study.GetFilter(peso, 0)->Bytes()));
    EXPECT_FALSE(HoldsOn(study, 1, study.GetFilter(peso, 0)->Bytes()));
    // Record 1 keeps only code 2 (Mujer), because code 1 lost its condition EDAD>=18.
    EXPECT_EQ(CodesOfV(1), (std::vector<int>{2}));
}

TEST_F(ExpressionUpkeep, MovingVariablesKeepsEveryExpressionWorking)
{
    // Each record's codes are taken before the move, to show the move changes none of them.
    const std::vector<int> before[] = {CodesOfV(0), CodesOfV(1), CodesOfV(2)};
    // The last argument asks for recompiling; the KeptConditions case passing false moves without
    // it.
    study.MoveVariable(0, 2, true); // SEXO, PESO, EDAD, V, E
    ASSERT_EQ(Index("EDAD"), 2);
    const int sexo = Index("SEXO");
    const int peso = Index("PESO");
    const int edad = Index("EDAD");

    // The jump EDAD<18 must now read EDAD at index 2: record 0 (age 15) holds, record 1 (age 40)
    // does not.
    const QByteArray jump = study.GetJump(sexo, 0)->Bytes();
    EXPECT_TRUE(HoldsOn(study, 0, jump));
    EXPECT_FALSE(HoldsOn(study, 1, jump));
    // The filter SEXO=1 holds on record 2 (SEXO 1) and not on record 1 (SEXO 2).
    EXPECT_TRUE(HoldsOn(study, 2, study.GetFilter(peso, 0)->Bytes()));
    EXPECT_FALSE(HoldsOn(study, 1, study.GetFilter(peso, 0)->Bytes()));
    // The control EDAD>120 holds only on record 2, aged 130.
    EXPECT_TRUE(HoldsOn(study, 2, study.GetControl(edad, 0)->Bytes()));
    EXPECT_FALSE(HoldsOn(study, 1, study.GetControl(edad, 0)->Bytes()));
    // The base EDAD>=18 takes record 1 (age 40) and leaves out record 0 (age 15).
    EXPECT_TRUE(HoldsOn(study, 1, study.Bases().GetItem(0)->Bytes()));
    EXPECT_FALSE(HoldsOn(study, 0, study.Bases().GetItem(0)->Bytes()));
    EXPECT_EQ(CodesOfV(1), (std::vector<int>{1, 2}));
    for (int record = 0; record < 3; ++record)
        EXPECT_EQ(CodesOfV(record), before[record]) << record;
    // E still reads EDAD after the move: 40*2 = 80 for record 1.
    EXPECT_EQ(Expression().GetValue(1), 80.0);
    // The weighting variable is found again by its name.
    EXPECT_EQ(study.VariableAt(peso)->WeightingIndex, edad);
}

// A study file written for EDAD whose variable was renamed EDAZ on the way: its jump, control,
// condition code and base still say EDAD, so they do not compile here and are kept as read,
// with the code stored beside them (which reads variable 0 by position).
class KeptConditions : public ::testing::Test
{
protected:
    QString Path(const char *name) const
    {
        // Files go in the fixture's temporary directory, which is removed with the fixture.
        return QDir(m_dir.path()).filePath(QString::fromUtf8(name));
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        // An unreadable file gives an empty array, so it shows up as a content mismatch instead of
        // an error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteRenamedStudy(const QString &path) const
    {
        {
            // The study and its current-study scope end with this block, before the saved bytes
            // are edited.
            TEstudi study;
            const TCurrentStudyScope current(&study);
            study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
            study.AddVariable(QStringLiteral("X"), VarKind::CatNom);
            study.AddVariable(QStringLiteral("V"), VarKind::Virtual);
            study.AddVariable(QStringLiteral("OTRA"), VarKind::NumMet);
            // The jump on X, with OTRA as its target, holds the first of the four conditions that
            // name EDAD.
            ASSERT_TRUE(study.AddJump(1, QStringLiteral("OTRA"), true, QString(),
                                      QStringLiteral("EDAD > 18")));
            ASSERT_TRUE(study.AddControl(1, QStringLiteral("EDAD < 0"), QString(), false, true));
            ASSERT_TRUE(study.AddCode(2, QStringLiteral("Uno"), QStringLiteral("EDAD = 1")));
            ASSERT_TRUE(
                study.SetBase(QStringLiteral("MAYORES"), QStringLiteral("EDAD > 30"), true));
            ASSERT_TRUE(study.SaveToFile(path, true));
        }
        // Every length-prefixed name EDAD: the variable's and those inside the stored code.
        QByteArray bytes = ReadAll(path);
        // The size argument keeps the embedded zero bytes, which a plain literal would cut off.
        const QByteArray length("\x04\x00\x00\x00", 4);
        // The prefixed name has to be present, or the replace below would silently leave the file
        // as saved.
        ASSERT_GE(bytes.indexOf(length + "EDAD"), 0);
        // replace changes every occurrence: the variable's own name and each name inside the
        // stored code.
        bytes.replace(length + "EDAD", length + "EDAZ");
        QFile file(path);
        // Truncate drops the old contents before the edited bytes are written over them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir m_dir;
};

TEST_F(KeptConditions,
       MovingDeletingOrChangingTheKindOfVariablesDropsTheirStoredCodeAndKeepsTheirTexts)
{
    // Each case pairs a label, used as the trace, with the change applied to the study after
    // opening.
    const struct
    {
        const char *change;
        std::function<void(TEstudi &)> apply;
    } cases[] = {
        {"none", [](TEstudi &) {}},
        {"EDAZ moved last", [](TEstudi &s) { s.MoveVariable(0, 3, true); }},
        {"EDAZ moved, nothing recompiled", [](TEstudi &s) { s.MoveVariable(0, 1, false); }},
        {"two others swapped", [](TEstudi &s) { s.MoveVariable(3, 2, true); }},
        {"EDAZ deleted", [](TEstudi &s) { s.DeleteVariable(0); }},
        {"OTRA deleted", [](TEstudi &s) { s.DeleteVariable(3); }},
        {"a new kind of EDAZ put before it",
         [](TEstudi &s) { s.ChangeVariableKind(0, VarKind::NumOrd, false, false, false); }},
        {"EDAZ made text in its place",
         [](TEstudi &s) { s.ChangeVariableKind(0, VarKind::Alfanumerica, false, true, false); }},
        {"EDAZ made computed in its place, recompiling",
         [](TEstudi &s) { s.ChangeVariableKind(0, VarKind::ExpAri, false, true, true); }},
        {"OTRA made ordinal in its place",
         [](TEstudi &s) { s.ChangeVariableKind(3, VarKind::NumOrd, false, true, false); }},
    };
    // Each case writes the renamed file again and opens a new study, so no change carries over to
    // the next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const QString path = Path("renombrado.kvt");
        WriteRenamedStudy(path);
        TEstudi study;
        const TCurrentStudyScope current(&study);
        ASSERT_TRUE(study.Open(path, true, false));
        ASSERT_EQ(study.GetVariableName(0), QStringLiteral("EDAZ"));
        // The jump, the control, V's code and the base all name EDAD, which this study no longer
        // has, so all four lines are listed.
        ASSERT_EQ(study.UnrunnableExpressionLines().size(), 4);
        c.apply(study);
        // The study is saved after the change so the file can be checked for stored code and
        // condition texts.
        ASSERT_TRUE(study.SaveToFile(Path("guardado.kvt"), true));

        // The stored code begins with the statement it was compiled from (a computed
        // variable's own code begins with "RESULT:=" too).
        const QByteArray saved = ReadAll(Path("guardado.kvt"));
        const bool unchanged = std::string(c.change) == "none";
        // Only the unchanged study writes the stored code back; every move, deletion or kind
        // change drops it.
        EXPECT_EQ(saved.contains("RESULT:=EDAD"), unchanged);
        // Whatever the change, all four condition texts are written exactly as they were read.
        for (const char *text : {"EDAD > 18", "EDAD < 0", "EDAD = 1", "EDAD > 30"})
            EXPECT_TRUE(saved.contains(text)) << text;

        // On reopening, X and V are found by name, wherever the change has put them.
        TEstudi reopened;
        const TCurrentStudyScope reading(&reopened);
        ASSERT_TRUE(reopened.Open(Path("guardado.kvt"), true, false));
        const int x = reopened.IndexOfVariable(QStringLiteral("X"));
        const int v = reopened.IndexOfVariable(QStringLiteral("V"));
        EXPECT_EQ(reopened.GetJumpCondition(x, 0), QStringLiteral("EDAD > 18"));
        EXPECT_EQ(reopened.GetControlCondition(x, 0), QStringLiteral("EDAD < 0"));
        EXPECT_EQ(reopened.GetCodeValue(v, 0), QStringLiteral("EDAD = 1"));
        EXPECT_EQ(reopened.GetBaseExpression(0), QStringLiteral("EDAD > 30"));
        // The reopened jump holds no compiled bytes, only its text.
        EXPECT_TRUE(reopened.GetJump(x, 0)->Bytes().isEmpty());

        // Still kept as read: the next upkeep neither empties nor deletes any of them.
        reopened.MoveVariable(x, v, true);
        const int xMoved = reopened.IndexOfVariable(QStringLiteral("X"));
        const int vMoved = reopened.IndexOfVariable(QStringLiteral("V"));
        EXPECT_EQ(reopened.GetJumpCondition(xMoved, 0), QStringLiteral("EDAD > 18"));
        EXPECT_EQ(reopened.GetControlCondition(xMoved, 0), QStringLiteral("EDAD < 0"));
        EXPECT_EQ(reopened.GetCodeValue(vMoved, 0), QStringLiteral("EDAD = 1"));
        ASSERT_EQ(reopened.BaseCount(), 1);
        EXPECT_EQ(reopened.GetBaseExpression(0), QStringLiteral("EDAD > 30"));
    }
}

TEST_F(ExpressionUpkeep, RecompilingWithProgressReportsEveryDroppedExpression)
{
    // The name changes under the expressions' feet, as it does when a kind change or an
    // update of the structure leaves them behind.
    study.VariableAt(0)->SetName(QStringLiteral("EDADX"));
    MemoRecorder memo;
    ProgressRecorder progress;
    // true opens the memo and the progress window for what is dropped.
    study.RecompileAllExpressions(true);

    // Everything goes into one memo window, one line per expression and a total.
    ASSERT_EQ(memo.Shown().size(), 1u);
    // Lines follow variable order (the control of EDADX, the jump of SEXO, V's code, E) and then
    // the bases; E is set to 0 instead of being removed, and the filter SEXO=1 still compiles, so
    // the total is 5.
    EXPECT_EQ(memo.Shown()[0],
              (QStringList{
                  QString::fromUtf8("La expresión EDAD>120 del control 1 de la variable EDADX es "
                                    "incorrecta y se ha eliminado"),
                  QString::fromUtf8("La expresión EDAD<18 del salto 1 de la variable SEXO es "
                                    "incorrecta y se ha eliminado"),
                  QString::fromUtf8("El código 1 de la variable V es incorrecto"),
                  QStringLiteral("La variable E ha sido inicializada a 0"),
                  QString::fromUtf8("La expresión EDAD>=18 de la base ADULTOS es incorrecta y se "
                                    "ha eliminado"),
                  QString::fromUtf8("Se ha/n eliminado 5 expresión/es por ser incorrecta/s"),
              }));
    ASSERT_GE(progress.Events().size(), 2u);
    // The first event opens the window under its caption with the numbers 6 and 0.
    EXPECT_EQ(progress.Events().front(),
              (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Recompilando expresiones"),
                             6, 0}));
    // The window is closed at the end.
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
    // The control and the jump are gone, the filter stays, and the base ADULTOS is removed.
    EXPECT_EQ(study.ControlCount(0), 0);
    EXPECT_EQ(study.JumpCount(1), 0);
    EXPECT_EQ(study.FilterCount(2), 1);
    EXPECT_EQ(study.BaseCount(), 0);
    // No variable is named EDAD now, so PESO loses its weighting.
    EXPECT_EQ(study.VariableAt(2)->WeightingIndex, -1);
}

TEST_F(ExpressionUpkeep, TwoBadJumpsAndABadBaseGiveFourLines)
{
    // These become jumps 2 and 3 of SEXO: one names an unknown variable and one is incomplete; the
    // base MALA does not parse either.
    ASSERT_TRUE(
        study.AddJump(1, QStringLiteral("PESO"), false, QString(), QStringLiteral("NOEXISTE>1")));
    ASSERT_TRUE(
        study.AddJump(1, QStringLiteral("PESO"), false, QString(), QStringLiteral("SEXO=")));
    // Created with false, which here stores the base with a text that does not parse.
    ASSERT_TRUE(study.SetBase(QStringLiteral("MALA"), QStringLiteral("EDAD>>2"), false));
    MemoRecorder memo;
    study.RecompileAllExpressions(true);
    ASSERT_EQ(memo.Shown().size(), 1u);
    // Jump 3 is reported before jump 2, so one variable's rules are checked from last to first;
    // the fixture's jump 1 is kept.
    EXPECT_EQ(memo.Shown()[0],
              (QStringList{
                  QString::fromUtf8("La expresión SEXO= del salto 3 de la variable SEXO es "
                                    "incorrecta y se ha eliminado"),
                  QString::fromUtf8("La expresión NOEXISTE>1 del salto 2 de la variable SEXO es "
                                    "incorrecta y se ha eliminado"),
                  QString::fromUtf8("La expresión EDAD>>2 de la base MALA es incorrecta y se ha "
                                    "eliminado"),
                  QString::fromUtf8("Se ha/n eliminado 3 expresión/es por ser incorrecta/s"),
              }));
    EXPECT_EQ(study.JumpCount(1), 1);
    EXPECT_EQ(study.GetJumpCondition(1, 0), QStringLiteral("EDAD<18"));
    EXPECT_EQ(study.BaseCount(), 1);

    // Nothing left to drop: nothing is shown.
    study.RecompileAllExpressions(true);
    // No new memo window opens, so the count stays 1.
    EXPECT_EQ(memo.Shown().size(), 1u);
}

TEST_F(ExpressionUpkeep, ABaseIsRecompiledItselfWhenAnotherHasItsName)
{
    // Two bases of one name: each keeps its own expression.
    study.Bases().Add(std::make_unique<TBase>(QStringLiteral("ADULTOS")));
    ASSERT_TRUE(study.Bases().GetItem(1)->SetText(QStringLiteral("SEXO=2")));
    // false shows nothing; each base is recompiled at its own position, so the second does not
    // take the first one's text.
    study.RecompileAllExpressions(false);
    ASSERT_EQ(study.BaseCount(), 2);
    EXPECT_EQ(study.GetBaseExpression(0), QStringLiteral("EDAD>=18"));
    EXPECT_EQ(study.GetBaseExpression(1), QStringLiteral("SEXO=2"));
}

TEST_F(ExpressionUpkeep, AWeightingVariableMustStillBeNumeric)
{
    // PESO is now weighted by the categorical SEXO and EDAD by the computed E at index 4.
    study.VariableAt(2)->WeightingIndex = 1;
    study.VariableAt(2)->WeightingName = QStringLiteral("SEXO");
    study.VariableAt(0)->WeightingIndex = 4;
    study.VariableAt(0)->WeightingName = QStringLiteral("E");
    // Moving E to index 1 gives EDAD, E, SEXO, PESO, V.
    study.MoveVariable(4, 1, true);                                 // EDAD, E, SEXO, PESO, V
    // A categorical variable cannot weight, so PESO's weighting is dropped.
    EXPECT_EQ(study.VariableAt(Index("PESO"))->WeightingIndex, -1); // categorical
    // E can weight, and its index follows it from 4 to 1.
    EXPECT_EQ(study.VariableAt(Index("EDAD"))->WeightingIndex, Index("E"));
}

TEST_F(ExpressionUpkeep, AStudyThatIsNotCurrentIsRecompiledAgainstItsOwnVariables)
{
    {
        // The other study, StartStudy(), is made current during the move; the scope puts back the
        // previous current study when it ends.
        const TCurrentStudyScope startCurrent(StartStudy());
        study.MoveVariable(0, 2, true);
        // Moving does not change which study is current.
        EXPECT_EQ(CurrentStudy(), StartStudy());
    }
    ASSERT_EQ(study.JumpCount(Index("SEXO")), 1);
    // The jump was compiled against this study's own variables: EDAD at index 2, so record 0 (age
    // 15) holds and record 1 does not.
    EXPECT_TRUE(HoldsOn(study, 0, study.GetJump(Index("SEXO"), 0)->Bytes()));
    EXPECT_FALSE(HoldsOn(study, 1, study.GetJump(Index("SEXO"), 0)->Bytes()));
    EXPECT_EQ(study.BaseCount(), 1);
}

// ---- renaming -------------------------------------------------------------------------------

TEST(ReplaceVariable, RewritesEveryReferenceToTheName)
{
    // Only whole names are replaced, in any letter case, also in quotes when the quotes hold just
    // the name; longer names, quoted text holding other words, names joined with _ and the braced
    // text stay as they are.
    const struct
    {
        const char *text;
        const char *result;
    } cases[] = {
        {"EDAD > 18", "AGE > 18"},
        {"EDADES > 18", "EDADES > 18"},
        {"edad > 18", "AGE > 18"},
        {"Edad>18 Y EDAD<65", "AGE>18 Y AGE<65"},
        {"\"EDAD\" > 18", "\"AGE\" > 18"},
        {"\"edad\" > 18", "\"AGE\" > 18"},
        {"NOMBRE = \"EDAD DE\"", "NOMBRE = \"EDAD DE\""},
        {"{EDAD} EDAD=1", "{EDAD} AGE=1"},
        {"MEDIA(EDAD;PESO)>EDAD", "MEDIA(AGE;PESO)>AGE"},
        {"MI_EDAD+EDAD_2", "MI_EDAD+EDAD_2"},
        {"EDAD", "AGE"},
        {"", ""},
    };
    // The lexer splits the text into tokens using the current keyword table.
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.text);
        // The text is rewritten in place.
        ReplaceVariableInText(text, lexer, QStringLiteral("EDAD"), QStringLiteral("AGE"));
        EXPECT_EQ(text, QString::fromUtf8(c.result)) << c.text;
    }
}

TEST_F(ExpressionUpkeep, RenamingRewritesEveryExpressionThatNamesTheVariable)
{
    // A control on PESO naming edad in lowercase and in quotes, so the rename must find that form
    // too; record 2 (age 130, PESO 80) satisfies it.
    ASSERT_TRUE(
        study.AddControl(2, QStringLiteral("\"edad\">100 Y PESO>75"), QString(), false, true));
    ProgressRecorder progress;
    // Renaming rewrites each text that names EDAD and then compiles it again.
    ASSERT_TRUE(study.RenameVariable(0, QStringLiteral("AGE")));

    EXPECT_EQ(study.GetJumpCondition(1, 0), QStringLiteral("AGE<18"));
    // The jump's target and message are not conditions and stay as they were.
    EXPECT_EQ(study.GetJumpTarget(1, 0), QStringLiteral("PESO"));
    EXPECT_EQ(study.GetJumpMessage(1, 0), QStringLiteral("menor"));
    EXPECT_EQ(study.GetControlCondition(0, 0), QStringLiteral("AGE>120"));
    EXPECT_TRUE(study.ControlIsWarning(0, 0));
    EXPECT_EQ(study.GetControlCondition(2, 0), QStringLiteral("\"AGE\">100 Y PESO>75"));
    EXPECT_EQ(study.GetCodeValue(3, 0), QStringLiteral("AGE>=18"));
    EXPECT_EQ(study.GetCodeName(3, 0), QStringLiteral("Mayor"));
    EXPECT_EQ(Expression().GetDefaultValue(), QStringLiteral("AGE*2"));
    EXPECT_EQ(study.GetBaseExpression(0), QStringLiteral("AGE>=18"));
    // The weighting name follows the rename.
    EXPECT_EQ(study.VariableAt(2)->WeightingName, QStringLiteral("AGE"));
    // A rename marks the study modified.
    EXPECT_TRUE(study.Modified());

    // Everything still runs.
    EXPECT_TRUE(HoldsOn(study, 0, study.GetJump(1, 0)->Bytes()));
    EXPECT_TRUE(HoldsOn(study, 2, study.GetControl(2, 0)->Bytes()));
    EXPECT_EQ(CodesOfV(1), (std::vector<int>{1, 2}));
    // E = AGE*2 still gives 40*2 = 80 for record 1.
    EXPECT_EQ(Expression().GetValue(1), 80.0);

    ASSERT_GE(progress.Events().size(), 2u);
    // The first event opens the window under the renaming caption, with the numbers 6 and 0.
    EXPECT_EQ(
        progress.Events().front(),
        (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Cambiando expresiones"), 6, 0}));
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
}

TEST_F(ExpressionUpkeep, ARenamedJumpTargetFollowsTheVariable)
{
    // Renaming PESO, the target of SEXO's jump, changes the target text while the condition stays.
    ASSERT_TRUE(study.RenameVariable(2, QStringLiteral("KILOS")));
    EXPECT_EQ(study.GetJumpTarget(1, 0), QStringLiteral("KILOS"));
    EXPECT_EQ(study.GetJumpCondition(1, 0), QStringLiteral("EDAD<18"));
}

TEST_F(ExpressionUpkeep, ARenamedConditionThatDoesNotCompileKeepsItsText)
{
    // A second jump of SEXO whose condition cannot compile because NOEXISTE is no variable.
    ASSERT_TRUE(study.AddJump(1, QStringLiteral("PESO"), false, QStringLiteral("mal"),
                              QStringLiteral("EDAD>NOEXISTE")));
    ASSERT_TRUE(study.RenameVariable(0, QStringLiteral("AGE")));
    // Its text is rewritten even so, and the target is kept.
    EXPECT_EQ(study.GetJumpCondition(1, 1), QStringLiteral("AGE>NOEXISTE"));
    EXPECT_EQ(study.GetJumpTarget(1, 1), QStringLiteral("PESO"));
    // It still holds no compiled bytes after the rename.
    EXPECT_TRUE(study.GetJump(1, 1)->Bytes().isEmpty());
}

// ---- computed variables ---------------------------------------------------------------------

TEST_F(ExpressionUpkeep, ExpressionsUsingAVariableAreListedInOrder)
{
    // F gets index 5 and G index 6.
    const int f = study.AddVariable(QStringLiteral("F"), VarKind::ExpAri);
    study.VariableAt(f)->SetDefaultValue(QStringLiteral("E+PESO"));
    const int g = study.AddVariable(QStringLiteral("G"), VarKind::ExpAri);
    study.VariableAt(g)->SetDefaultValue(QStringLiteral("EDAD-PESO"));
    const struct
    {
        const char *name;
        std::vector<int> indexes;
    } cases[] = {
        {"EDAD", {4, 6}}, {"PESO", {5, 6}}, {"SEXO", {}},
        {"F", {}},        {"E", {5, 6}}, // a name is looked for anywhere in the text: EDAD-PESO
                                         // holds an E
    };
    // Indexes come back in ascending order: EDAD is used by E (4) and G (6), PESO by F and G, and
    // nothing uses SEXO or F.
    for (const auto &c : cases)
        EXPECT_EQ(Indexes(*study.ExpressionsUsingVariable(QString::fromUtf8(c.name))), c.indexes)
            << c.name;
}

TEST_F(ExpressionUpkeep, TheExpressionCacheIsSwitchedForExpressionVariablesOnly)
{
    // 0 is EDAD, which is not computed, and 99 is no variable; of the three, only E at index 4
    // takes the cache.
    TIntegerList list;
    list.Add(0);
    list.Add(4);
    list.Add(99);
    study.SetExpressionCache(list, true);
    EXPECT_TRUE(Expression().CacheOn());
    // EDAD of record 1 changes from 40 to 10 while the cache is on.
    study.SetCellText(1, 0, QStringLiteral("10"));
    EXPECT_EQ(Expression().GetValue(1), 80.0); // served from the cache
    // Turning the cache off makes E compute again from the new EDAD.
    study.SetExpressionCache(list, false);
    EXPECT_FALSE(Expression().CacheOn());
    // 10*2 = 20.
    EXPECT_EQ(Expression().GetValue(1), 20.0);
}
