/*
 * Tests TEvaluador on a fixture study that is made current for each test. The tests cover
 * evaluating statement texts, and the cache that compiles a text again only when the text or the
 * study's variable list changes. They also cover the difference between an evaluator that follows
 * the current study and one bound to a study. Conditions hold only on a value of exactly one, and
 * text left after a condition or inside an open quote or comment is refused. Further tests cover
 * stored compiled code, the variables a text refers to, and progress shown during a run over the
 * records. After a failed evaluation, the value is NoValue.
 */
#include "expr/Evaluador.h"

#include "expr/CompExpAri.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// The value every failed evaluation here is expected to write out.
constexpr double NoValue = -1e300;

std::vector<int> Indexes(const TIntegerList &list)
{
    return std::vector<int>(list.begin(), list.end());
}

// EDAD (numeric), SEXO (categorical) and NOMBRE (text) over three records; the study is current
// and record 1 is its current record.
class Evaluator : public ::testing::Test
{
protected:
    // Variables are added in order, so EDAD, SEXO and NOMBRE take indexes 0, 1 and 2. Record 2
    // holds 1,0000001 so that a value just off 1 can be checked.
    void SetUp() override
    {
        edad = study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        sexo = study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        nombre = study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
        AddRecord(QStringLiteral("15"), QStringLiteral("1"), QStringLiteral("Ana"));
        AddRecord(QStringLiteral("40"), QStringLiteral("2"), QStringLiteral("Luis"));
        AddRecord(QStringLiteral("1,0000001"), QStringLiteral("1"), QStringLiteral("Eva"));
        study.SetCurrentRecord(1);
    }

    // AppendRecord returns the new record's index, which then receives the three cell texts.
    void AddRecord(const QString &edadText, const QString &sexoText, const QString &nombreText)
    {
        const int record = study.AppendRecord(true);
        study.SetCellText(record, edad, edadText);
        study.SetCellText(record, sexo, sexoText);
        study.SetCellText(record, nombre, nombreText);
    }

    // The stream form of a statement compiled on the current study.
    static QByteArray StoredCode(const QString &statement)
    {
        // The compiler works on CurrentStudy(), which m_current makes the fixture study. A compile
        // error is reported but the bytes are still returned.
        TCompExpAri compiler(CurrentStudy(), QString());
        compiler.SetExpression(statement);
        compiler.Compile();
        EXPECT_FALSE(compiler.Failed()) << statement.toStdString();
        vexaldrin::ByteWriter stream;
        compiler.SaveToStream(stream);
        return stream.data();
    }

    TEstudi study;
    // Declared after study, so it is built after it and destroyed before it, keeping the study
    // current for the whole test.
    TCurrentStudyScope m_current{&study};
    // -1 until SetUp stores the index returned by AddVariable.
    int edad = -1;
    int sexo = -1;
    int nombre = -1;
};

} // namespace

// ---- evaluation and the compiled-code cache ---------------------------------------------------

TEST_F(Evaluator, EvaluateRunsTheStatementOnTheCurrentRecord)
{
    TEvaluador evaluator;
    double value = 0;
    // Record 1 has EDAD 40, so 40*2+1 gives 81. After switching to record 0 (EDAD 15), the same
    // text gives 31, read from the record now current.
    EXPECT_TRUE(evaluator.Evaluate(QStringLiteral("RESULT:=EDAD*2+1;"), value, 2));
    EXPECT_EQ(value, 81.0);
    study.SetCurrentRecord(0);
    EXPECT_TRUE(evaluator.Evaluate(QStringLiteral("RESULT:=EDAD*2+1;"), value, 2));
    EXPECT_EQ(value, 31.0);
}

TEST_F(Evaluator, TheSameTextIsCompiledOnceAndAnyOtherTextAgain)
{
    TEvaluador evaluator;
    // The cache is keyed on the exact text: one more blank or another letter case compiles again,
    // and so does going back to a text the cache no longer holds. A text that failed is compiled
    // again each time it is met. 41 is EDAD 40 on record 1 plus one.
    const struct
    {
        const char *text;
        bool compiles;
        int compilations; // after the call
    } steps[] = {
        {"RESULT:=EDAD+1;", true, 1},  {"RESULT:=EDAD+1;", true, 1},
        {"RESULT:=EDAD+1 ;", true, 2}, // one blank more is another text
        {"RESULT:=edad+1;", true, 3},  // so is another letter case
        {"RESULT:=EDAD+1;", true, 4},  {"RESULT:=EDAD+;", false, 5},
        {"RESULT:=EDAD+;", false, 6}, // a failed text is compiled again
        {"RESULT:=EDAD+1;", true, 7},
    };
    for (const auto &step : steps) {
        double value = 0;
        EXPECT_EQ(evaluator.Evaluate(QString::fromUtf8(step.text), value, 2), step.compiles)
            << step.text;
        EXPECT_EQ(value, step.compiles ? 41.0 : NoValue) << step.text;
        EXPECT_EQ(evaluator.CompilationCount(), step.compilations) << step.text;
    }
}

TEST_F(Evaluator, EveryChangeOfTheVariableListCompilesTheSameTextAgain)
{
    const struct
    {
        const char *change;
        std::function<void(TEstudi &)> apply;
        bool stillCompiles;
    } changes[] = {
        {"variable added", [](TEstudi &s) { s.AddVariable(QStringLiteral("OTRA"), 3); }, true},
        {"variable moved", [](TEstudi &s) { s.MoveVariable(1, 0, true); }, true},
        {"variable deleted", [](TEstudi &s) { s.DeleteVariable(2); }, true},
        {"variable renamed", [](TEstudi &s) { s.RenameVariable(0, QStringLiteral("AGE")); }, false},
        {"structure changed", [](TEstudi &s) { s.NoteStructureChanged(); }, true},
    };
    // Each change starts from a fresh local study with the same three variables, so changes do not
    // build on each other.
    for (const auto &change : changes) {
        TEstudi local;
        // Replaces the fixture study as current for this iteration only. The evaluator below has
        // no study of its own, so it uses this one.
        const TCurrentStudyScope current(&local);
        local.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        local.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        local.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
        local.AppendRecord(true);
        local.SetCellText(0, 0, QStringLiteral("30"));
        local.SetCellText(0, 1, QStringLiteral("2"));
        local.SetCurrentRecord(0);

        TEvaluador evaluator;
        double value = 0;
        const QString text = QStringLiteral("RESULT:=EDAD*10;");
        ASSERT_TRUE(evaluator.Evaluate(text, value, 2)) << change.change;
        EXPECT_EQ(value, 300.0);
        change.apply(local);
        EXPECT_EQ(evaluator.Evaluate(text, value, 2), change.stillCompiles) << change.change;
        // Every change forces a second compilation. After a rename EDAD no longer exists, so the
        // second compilation fails.
        EXPECT_EQ(evaluator.CompilationCount(), 2) << change.change;
        // The code compiled again reads each variable where it is now.
        EXPECT_EQ(value, change.stillCompiles ? 300.0 : NoValue) << change.change;
    }
}

// following has no study and compiles again when the current study changes (count 2), then reads
// EDAD at index 1 of other, giving 7. bound keeps reading the fixture study, giving 40, even while
// other is current.
TEST_F(Evaluator, AnEvaluatorWithoutAStudyFollowsTheCurrentOne)
{
    TEstudi other;
    other.AddVariable(QStringLiteral("X"), VarKind::NumMet);
    other.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    other.AppendRecord(true);
    other.SetCellText(0, 1, QStringLiteral("7"));
    other.SetCurrentRecord(0);

    TEvaluador following;
    TEvaluador bound(study);
    const QString text = QStringLiteral("RESULT:=EDAD;");
    double value = 0;
    ASSERT_TRUE(following.Evaluate(text, value, 2));
    EXPECT_EQ(value, 40.0);
    const TCurrentStudyScope otherCurrent(&other);
    ASSERT_TRUE(following.Evaluate(text, value, 2));
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(following.CompilationCount(), 2);
    ASSERT_TRUE(bound.Evaluate(text, value, 2));
    EXPECT_EQ(value, 40.0);
}

// holds is preset to the opposite of the expected result, so each passing case shows that it was
// written. On record 2 EDAD is 1.0000001, which does not hold, while SEXO 1 on record 0 does. A
// compile error or an unknown variable returns false with holds false.
TEST_F(Evaluator, AConditionHoldsOnlyWhenItsValueIsExactlyOne)
{
    TEvaluador evaluator;
    const struct
    {
        int record;
        const char *condition;
        bool ok;
        bool holds;
    } cases[] = {
        {1, "EDAD>18", true, true},
        {0, "EDAD>18", true, false},
        {1, "SEXO=2 Y NOMBRE=\"Luis\"", true, true},
        {2, "EDAD", true, false}, // 1.0000001 is not 1
        {0, "SEXO", true, true},
        {1, "EDAD>", false, false},
        {1, "NOEXISTE=1", false, false},
    };
    for (const auto &c : cases) {
        study.SetCurrentRecord(c.record);
        bool holds = !c.holds;
        EXPECT_EQ(evaluator.EvaluateCondition(QString::fromUtf8(c.condition), holds, 2), c.ok)
            << c.condition;
        EXPECT_EQ(holds, c.holds) << c.condition;
    }
}

// CheckCondition runs on the current record (1: EDAD 40, SEXO 2) and takes only logical results.
// "EDAD+SEXO" and "EDAD" compile but give numbers, so they are refused, as are a syntax error and
// an empty text.
TEST_F(Evaluator, CheckConditionTakesOnlyLogicalTexts)
{
    const struct
    {
        const char *condition;
        bool ok;
        bool holds;
    } cases[] = {
        {"EDAD>18", true, true},     {"EDAD<18", true, false},  {"NO (SEXO=1)", true, true},
        {"EDAD+SEXO", false, false}, // compiles, but computes a number
        {"EDAD", false, false},      {"EDAD>>1", false, false}, {"", false, false},
    };
    for (const auto &c : cases) {
        bool holds = !c.holds;
        EXPECT_EQ(CheckCondition(QString::fromUtf8(c.condition), holds), c.ok) << c.condition;
        EXPECT_EQ(holds, c.holds) << c.condition;
    }
}

// Any text after a complete condition makes it fail, even where the part before it would hold.
// Trailing semicolons and blanks are allowed: "... Y SEXO=1 ; ;" is accepted and does not hold,
// since SEXO is 2.
TEST_F(Evaluator, CheckConditionRefusesTextLeftAfterTheCondition)
{
    const struct
    {
        const char *condition;
        bool ok;
        bool holds;
    } cases[] = {
        {"EDAD>18) Y SEXO=1", false, false}, // would hold on EDAD alone
        {"EDAD>18) Y SEXO=2", false, false}, {"EDAD>18; SEXO=1", false, false},
        {"EDAD>18 O SEXO=1)", false, false}, {"(EDAD>18))", false, false},
        {"EDAD>18 Y SEXO=2;", true, true},   {"EDAD>18 Y SEXO=1 ; ;", true, false},
        {"EDAD>18  ", true, true},
    };
    for (const auto &c : cases) {
        bool holds = !c.holds;
        EXPECT_EQ(CheckCondition(QString::fromUtf8(c.condition), holds), c.ok) << c.condition;
        EXPECT_EQ(holds, c.holds) << c.condition;
    }
}

TEST_F(Evaluator, CheckConditionReadsTheConditionsItHoldsWholeAndRefusesAnOpenQuoteOrComment)
{
    // Record 1: EDAD 40, SEXO 2, NOMBRE Luis.
    const struct
    {
        const char *condition;
        bool ok;
        bool holds;
    } cases[] = {
        // Read as far as "EDAD>18", the inner condition would give 40 and hold.
        {"COND.MEDIA(EDAD;\"EDAD>18) Y SEXO=1\")>0", false, false},
        {"COND.MAX(EDAD;\"EDAD>18; SEXO=1\")=40", false, false},
        {"COND.SUMA(EDAD;\"EDAD>18 Y SEXO=2\")=40", true, true},
        {"COND.SUMA(EDAD;\"EDAD>18 Y SEXO=1\")=40", true, false},
        // Left open, the quote would take the rest: "Luis;" and never hold.
        {"NOMBRE=\"Luis", false, false},
        {"NOMBRE=\"Ana\" O NOMBRE=\"Luis", false, false},
        {"NOMBRE=\"Luis\"", true, true},
        // Left open, the comment would take the rest, "Y SEXO=1" included, and hold.
        {"EDAD>18 {sin cerrar Y SEXO=1", false, false},
        {"COND.MEDIA(EDAD;\"EDAD>18 {Y SEXO=1\")=40", false, false},
        {"EDAD>18 {nota} Y SEXO=2", true, true},
        {"COND.MEDIA(EDAD;\"EDAD>18 {nota} Y SEXO=1\")=40", true, false},
    };
    // Each case runs on record 1, as the note above the cases says, since nothing here changes the
    // current record.
    for (const auto &c : cases) {
        bool holds = !c.holds;
        EXPECT_EQ(CheckCondition(QString::fromUtf8(c.condition), holds), c.ok) << c.condition;
        EXPECT_EQ(holds, c.holds) << c.condition;
    }
}

TEST_F(Evaluator, AnEvaluatorForTypedTextsRefusesCodeItHeldForATextWithATail)
{
    TEvaluador evaluator;
    // Keeps compiler messages so that the log can be read after the refusal below.
    evaluator.KeepErrorLog();
    const QString statement = QStringLiteral("RESULT:=EDAD>18) Y SEXO=1;");
    double value = 0;
    // By default the statement is read only up to the stray ")", giving EDAD>18, which holds at
    // 40.
    ASSERT_TRUE(evaluator.Evaluate(statement, value, 2)); // stored texts: as always
    EXPECT_EQ(value, 1.0);
    evaluator.RequireWholeText();
    // After RequireWholeText the same text is refused even though its code is already held, and
    // value becomes NoValue.
    EXPECT_FALSE(evaluator.Evaluate(statement, value, 2));
    EXPECT_EQ(value, NoValue);
    EXPECT_EQ(evaluator.Compiler()->ErrorLog().toStdString(),
              "=> 17:Se esperaba \":=\", \"[\", \"(\", \"END\", \"ELSE\" o \";\"\r");
}

TEST_F(Evaluator, GetResultTypeGivesTheTypeOfTheLastCompilation)
{
    TEvaluador evaluator;
    // The type is 9 before any compilation, then 2 for the comparison and 1 for the arithmetic
    // statement, following the latest text compiled.
    EXPECT_EQ(evaluator.GetResultType(), 9);
    double value = 0;
    evaluator.Evaluate(QStringLiteral("RESULT:=EDAD>1;"), value, 2);
    EXPECT_EQ(evaluator.GetResultType(), 2);
    evaluator.Evaluate(QStringLiteral("RESULT:=EDAD+1;"), value, 2);
    EXPECT_EQ(evaluator.GetResultType(), 1);
}

// ---- stored code ----------------------------------------------------------------------------

TEST_F(Evaluator, StoredCodeRunsAndIsLoadedOnceWhileTheStudyKeepsItsShape)
{
    // The code is loaded once and run on two records: SEXO is 2 on record 1 and 1 on record 0.
    const QByteArray code = StoredCode(QStringLiteral("RESULT:=SEXO=2;"));
    TEvaluador evaluator;
    bool holds = false;
    EXPECT_TRUE(evaluator.EvaluateCodeCondition(code, holds, 2));
    EXPECT_TRUE(holds);
    study.SetCurrentRecord(0);
    EXPECT_TRUE(evaluator.EvaluateCodeCondition(code, holds, 2));
    EXPECT_FALSE(holds);
    EXPECT_EQ(evaluator.CompilationCount(), 1);

    // Plain evaluation of the same text reuses the code loaded.
    double value = 0;
    // Evaluate with the text the code came from finds it already loaded. The value is 0 on record
    // 0 and the count stays 1.
    EXPECT_TRUE(evaluator.Evaluate(QStringLiteral("RESULT:=SEXO=2;"), value, 2));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(evaluator.CompilationCount(), 1);

    // Adding a variable changes the study's shape, so the same bytes are loaded again.
    study.AddVariable(QStringLiteral("NUEVA"), VarKind::NumMet);
    EXPECT_TRUE(evaluator.EvaluateCodeCondition(code, holds, 2));
    EXPECT_EQ(evaluator.CompilationCount(), 2);
}

TEST_F(Evaluator, StoredCodeThatCannotBeReadOrRunFails)
{
    const QByteArray code = StoredCode(QStringLiteral("RESULT:=NOMBRE=\"Luis\";"));
    bool holds = false;
    // Runs on record 1, where NOMBRE is "Luis".
    ASSERT_TRUE(CheckStoredCondition(code, holds));
    EXPECT_TRUE(holds);

    // Code compiled where NOMBRE is the third variable names a variable this study lacks.
    TEstudi smaller;
    smaller.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    smaller.AppendRecord(true);
    smaller.SetCurrentRecord(0);

    // Every bad input must fail, set holds to false and write NoValue: empty bytes, bytes cut
    // short, and code run on a study missing its variable.
    const struct
    {
        const char *what;
        QByteArray bytes;
        TEstudi *on;
    } cases[] = {
        {"empty", QByteArray(), &study},
        {"cut in its text", code.left(6), &study},
        {"cut in its code", code.left(code.size() - 3), &study},
        {"names a variable the study lacks", code, &smaller},
    };
    for (const auto &c : cases) {
        // Makes this case's study current for both the free check and a fresh evaluator.
        const TCurrentStudyScope current(c.on);
        holds = true;
        EXPECT_FALSE(CheckStoredCondition(c.bytes, holds)) << c.what;
        EXPECT_FALSE(holds) << c.what;
        TEvaluador evaluator;
        double value = 0;
        EXPECT_FALSE(evaluator.EvaluateCode(c.bytes, value, 2)) << c.what;
        EXPECT_EQ(value, NoValue) << c.what;
    }
}

// ---- referenced variables and progress ------------------------------------------------------

TEST_F(Evaluator, ReferencedVariablesAreListedOncePerMention)
{
    // Lists one index per mention, in text order, with repeats kept. Names match in any letter
    // case and a quoted name counts. Unknown names, names inside braces, REG_ACT and RESULT add
    // nothing. An empty text gives an empty list, not null.
    TEvaluador evaluator;
    const struct
    {
        const char *text;
        std::vector<int> indexes;
    } cases[] = {
        {"", {}},
        {"EDAD>1 Y EDAD<5", {0, 0}},
        {"edad>1 O SEXO=2", {0, 1}},
        {"\"NOMBRE\"=\"Ana\" Y SEXO=1", {2, 1}},
        {"MEDIA(EDAD;SEXO)>NOEXISTE", {0, 1}},
        {"{EDAD} SEXO=1", {1}},
        {"REG_ACT Y RESULT>1", {}},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<TIntegerList> list =
            evaluator.GetReferencedVariables(QString::fromUtf8(c.text));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Indexes(*list), c.indexes) << c.text;
    }
}

TEST_F(Evaluator, OnlyEvaluateWithProgressShowsTheProgressOfARunOverTheRecords)
{
    // 97 more records make 100. Each has EDAD 20, so the last record's value is 20.
    for (int i = 0; i < 97; ++i)
        AddRecord(QStringLiteral("20"), QStringLiteral("1"), QStringLiteral("X"));
    TEvaluador evaluator;
    const QString text = QStringLiteral("RESULT:=EDAD;");
    double value = 0;
    {
        // This recorder sits in its own block so that it is gone before the second one is created.
        ProgressRecorder progress;
        ASSERT_TRUE(evaluator.Evaluate(text, value, 0));
        EXPECT_TRUE(progress.Events().empty());
    }
    ProgressRecorder progress;
    // The run leaves the last record's value and records a Show event first and a Close event
    // last. Evaluate with the same arguments recorded no events at all.
    ASSERT_TRUE(evaluator.EvaluateWithProgress(text, value, 0));
    EXPECT_EQ(value, 20.0); // the last record's
    ASSERT_GE(progress.Events().size(), 2u);
    EXPECT_EQ(
        progress.Events().front(),
        (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Calculando valores"), 4, 0}));
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
}
