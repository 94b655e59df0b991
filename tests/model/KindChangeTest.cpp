/*
 * Exercises TEstudi::ChangeVariableKind, which turns a study column into another kind by
 * converting its record values and codes. Depending on its flags, it first asks before losing data
 * (third argument) or keeps the old column beside the new one (fourth argument false). The
 * KindChange fixture builds an ID column and a column V of the kind under test, and keeps the
 * study current through TCurrentStudyScope while each test runs. The tests cover conversions per
 * family, computed sources, warning texts, refusals, groups, weighting, rules, observers and
 * save-and-reopen, ending with a table that pins every source kind against every converted kind,
 * record by record.
 */
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/GruposVar.h"
#include "model/study/Propietats.h"
#include "model/study/StudyObserver.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableReal.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/kinds/VariableVirtual.h"
#include "model/kinds/VariableDouble.h"
#include "platform/MessageBoxes.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <iostream>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

using vexaldrin::test::MessageBoxRecorder;

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Codes = std::vector<std::pair<QString, QString>>;

// A study of two variables: ID (categorical, 1 in every record) and V of the kind under test.
class KindChange : public ::testing::Test
{
protected:
    // Expects an empty study, so that ID lands at column 0 and V at column 1, which the tests
    // address by number. Every record gets ID "1" and one value for V. Codes go to V as label and
    // value text. Clearing the modified flag at the end lets a test see whether the change itself
    // marked the study.
    void Build(int kind, const std::vector<QString> &values, const Codes &codes = {})
    {
        study.AddVariable(QStringLiteral("ID"), VarKind::CatNom);
        study.AddVariable(QStringLiteral("V"), kind);
        for (const QString &value : values) {
            const int record = study.AppendRecord(true);
            study.SetCellText(record, 0, QStringLiteral("1"));
            study.SetCellText(record, 1, value);
        }
        // A refused code stops Build, and the failure names the label.
        for (const auto &[label, text] : codes)
            ASSERT_TRUE(study.AddCode(1, label, text)) << label.toStdString();
        study.SetModified(false);
    }
    // The display text of one column for every record, in record order.
    std::vector<QString> Texts(int variable) const
    {
        std::vector<QString> texts;
        for (int record = 0; record < study.RecordCount(); ++record)
            texts.push_back(study.GetCellText(record, variable));
        return texts;
    }
    // The value text of each code of a column, not its label.
    std::vector<QString> CodeTexts(int variable) const
    {
        std::vector<QString> texts;
        for (int i = 0; i < study.CodeCount(variable); ++i)
            texts.push_back(study.GetCodeValue(variable, i));
        return texts;
    }

    TEstudi study;
    // Declared after study, so the current-study scope begins after the study exists and ends
    // before it is destroyed.
    TCurrentStudyScope current{&study};
};

// Reads UTF-8, so the accented texts in the expected questions compare as written.
QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(KindChange, ConvertsValuesAndCodesOfEveryFamily)
{
    struct Case
    {
        const char *name;
        int from;
        std::vector<QString> values;
        Codes codes;
        int to;
        std::vector<QString> texts;
        std::vector<QString> codeTexts;
    };
    // Each case gives the source kind, the values typed into V, V's codes as label and value, the
    // target kind, and then the texts and code values expected afterwards. In most cases the
    // markers "+", "&" and "-" pass through unchanged and an empty value stays empty. Worked
    // examples: text to multiple sorts "3;1;3" into "1;3" and drops the duplicate, while "3;-1;4"
    // and "3;a" become empty; text to categorical trims " 12 " to "12" and unquotes the code value
    // "\"12\"".
    const std::vector<Case> cases = {
        {"categorical to numeric", VarKind::CatNom, {Q("12"), Q("+"), Q(""), Q("3")},
         {{Q("uno"), Q("1;3")}}, VarKind::NumMet, {Q("12"), Q("+"), Q(""), Q("3")}, {Q("1;3")}},
        {"categorical to text quotes the codes", VarKind::CatNom, {Q("12"), Q("&")},
         {{Q("a"), Q("1;3;7_")}, {Q("b"), Q("2_4")}}, VarKind::Alfanumerica,
         {Q("12"), Q("&")}, {Q("\"1\";\"3\";\"7\"_\"\xc3\xbf\""), Q("\"2\"_\"4\"")}},
        {"categorical to date loses what is no date", VarKind::CatNom, {Q("12"), Q("-")},
         {{Q("a"), Q("1")}}, VarKind::Fecha, {Q("30/12/1899"), Q("-")}, {}},
        {"categorical to multiple", VarKind::CatNom, {Q("4"), Q("+")}, {{Q("a"), Q("4")}},
         VarKind::Multiple, {Q("4"), Q("+")}, {Q("4")}},
        {"numeric to categorical", VarKind::NumMet, {Q("2,5"), Q("3"), Q("&")}, {},
         VarKind::CatNom, {Q(""), Q("3"), Q("&")}, {}},
        {"numeric to multiple keeps only whole lists", VarKind::NumMet,
         {Q("2,5"), Q("3"), Q("-1"), Q("+")}, {}, VarKind::Multiple,
         {Q(""), Q("3"), Q(""), Q("+")}, {}},
        {"date to text", VarKind::Fecha, {Q("01/02/2020"), Q("+")}, {{Q("x"), Q("01/01/2020")}},
         VarKind::Alfanumerica, {Q("01/02/2020"), Q("+")}, {Q("\"01/01/2020\"")}},
        {"date to numeric empties every record", VarKind::Fecha, {Q("01/02/2020"), Q("+")}, {},
         VarKind::NumOrd, {Q(""), Q("")}, {}},
        {"date to multiple is empty", VarKind::Fecha, {Q("01/02/2020"), Q("&")}, {},
         VarKind::Multiple, {Q(""), Q("&")}, {}},
        {"text to categorical", VarKind::Alfanumerica,
         {Q(" 12 "), Q("-3"), Q("x"), Q("+"), Q("")}, {{Q("doce"), Q("\"12\"")}}, VarKind::CatNom,
         {Q("12"), Q(""), Q(""), Q("+"), Q("")}, {Q("12")}},
        {"text to multiple", VarKind::Alfanumerica,
         {Q("3;1;3"), Q("3;-1;4"), Q("3;a"), Q("&")}, {}, VarKind::Multiple,
         {Q("1;3"), Q(""), Q(""), Q("&")}, {}},
        {"text to numeric reads either decimal separator", VarKind::Alfanumerica,
         {Q("3,5"), Q("3.5"), Q("1.234.5"), Q("x"), Q("-")}, {{Q("m"), Q("\"1.5\"")}}, VarKind::NumMet,
         {Q("3,5"), Q("3,5"), Q(""), Q(""), Q("-")}, {Q("1,5")}},
        {"text to date with a failing value in the middle", VarKind::Alfanumerica,
         {Q("01/02/2020"), Q("nope"), Q("03/04/2021")}, {}, VarKind::Fecha,
         {Q("01/02/2020"), Q(""), Q("03/04/2021")}, {}},
        {"multiple to categorical keeps the first code", VarKind::Multiple,
         {Q("5;2"), Q("+"), Q("")}, {{Q("c"), Q("5")}}, VarKind::CatNom,
         {Q("5"), Q("+"), Q("")}, {Q("5")}},
        {"multiple to numeric", VarKind::Multiple, {Q("5;2"), Q("&")}, {}, VarKind::NumOrd,
         {Q("5"), Q("&")}, {}},
        {"multiple to text", VarKind::Multiple, {Q("5;2"), Q("-")}, {{Q("c"), Q("5")}},
         VarKind::Alfanumerica, {Q("5;2"), Q("-")}, {Q("\"5\"")}},
        {"time to text", VarKind::Hora, {Q("12:30:05"), Q("&")}, {}, VarKind::Alfanumerica,
         {Q("12:30:05"), Q("&")}, {}},
        {"text to time", VarKind::Alfanumerica, {Q("12:30"), Q("25:99"), Q("+")}, {},
         VarKind::Hora, {Q("12:30:00"), Q(""), Q("+")}, {}},
        {"date to date and time", VarKind::Fecha, {Q("01/02/2020")}, {}, VarKind::FechaHora,
         {Q("01/02/2020")}, {}},
        {"multiple to time is empty", VarKind::Multiple, {Q("5;2")}, {}, VarKind::Hora, {Q("")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clear resets the study between cases, so Build again puts V at column 1.
        study.Clear();
        Build(c.from, c.values, c.codes);
        // Converts without asking and replaces V in place; every case must then leave V's name
        // unchanged and the study marked as modified.
        ASSERT_TRUE(study.ChangeVariableKind(1, std::uint8_t(c.to), false, true, false));
        EXPECT_EQ(study.VariableAt(1)->GetKind(), c.to);
        EXPECT_EQ(study.GetVariableName(1), QStringLiteral("V"));
        EXPECT_EQ(Texts(1), c.texts);
        EXPECT_EQ(CodeTexts(1), c.codeTexts);
        EXPECT_TRUE(study.Modified());
    }
}

TEST_F(KindChange, ComputedSourcesGiveTheirValues)
{
    study.AddVariable(QStringLiteral("N"), VarKind::NumMet);
    const int half = study.AddVariable(QStringLiteral("HALF"), VarKind::ExpAri);
    const int twice = study.AddVariable(QStringLiteral("TWICE"), VarKind::ExpAri);
    const int band = study.AddVariable(QStringLiteral("BAND"), VarKind::Virtual);
    study.VariableAt(half)->SetDefaultValue(QStringLiteral("N/2"));
    study.VariableAt(twice)->SetDefaultValue(QStringLiteral("N*2"));
    ASSERT_TRUE(study.AddCode(band, QStringLiteral("low"), QStringLiteral("N<10")));
    ASSERT_TRUE(study.AddCode(band, QStringLiteral("mid"), QStringLiteral("N<20")));
    ASSERT_TRUE(study.AddCode(band, QStringLiteral("high"), QStringLiteral("N>=20")));
    // Four records with N set to 5, 15, 25 and "-", from which HALF, TWICE and BAND compute.
    for (const char *value : {"5", "15", "25", "-"})
        study.SetCellText(study.AppendRecord(true), 0, Q(value));

    // An expression changed to a numeric kind keeps its values; a categorical one only whole
    // ones.
    ASSERT_TRUE(study.ChangeVariableKind(half, VarKind::NumMet, false, true, false));
    // N/2 turns 5 into 2,5, and the "-" in N passes through as "-".
    EXPECT_EQ(Texts(half), (std::vector<QString>{Q("2,5"), Q("7,5"), Q("12,5"), Q("-")}));
    ASSERT_TRUE(study.ChangeVariableKind(twice, VarKind::CatNom, false, true, false));
    EXPECT_EQ(Texts(twice), (std::vector<QString>{Q("10"), Q("30"), Q("50"), Q("-")}));

    ASSERT_TRUE(study.ChangeVariableKind(band, VarKind::CatNom, false, true, false));
    // Each record takes the number, counted from 1, of the first code whose condition holds: 5
    // meets N<10 and gives 1, even though N<20 also holds; 15 gives 2, and 25 gives 3. The codes
    // become the values 1 to 3 and keep their labels.
    EXPECT_EQ(Texts(band), (std::vector<QString>{Q("1"), Q("2"), Q("3"), Q("-")}));
    EXPECT_EQ(CodeTexts(band), (std::vector<QString>{Q("1"), Q("2"), Q("3")}));
    EXPECT_EQ(study.GetCodeName(band, 2), QStringLiteral("high"));
}

TEST_F(KindChange, VirtualSourceToMultipleListsEveryCodeThatHolds)
{
    study.AddVariable(QStringLiteral("N"), VarKind::NumMet);
    const int band = study.AddVariable(QStringLiteral("BAND"), VarKind::Virtual);
    ASSERT_TRUE(study.AddCode(band, QStringLiteral("small"), QStringLiteral("N<10")));
    ASSERT_TRUE(study.AddCode(band, QStringLiteral("odd"), QStringLiteral("N=5")));
    // Record 5 meets both N<10 and N=5, so both code numbers are listed; 50 meets neither.
    for (const char *value : {"5", "50"})
        study.SetCellText(study.AppendRecord(true), 0, Q(value));
    ASSERT_TRUE(study.ChangeVariableKind(band, VarKind::Multiple, false, true, false));
    // No condition holding reads as no answer.
    EXPECT_EQ(Texts(band), (std::vector<QString>{Q("1;2"), Q("&")}));
    EXPECT_EQ(CodeTexts(band), (std::vector<QString>{Q("1"), Q("2")}));
}

TEST_F(KindChange, AsksBeforeLosingDataAndNoChangesNothing)
{
    Build(VarKind::CatNom, {Q("3")}, {{Q("a"), Q("3")}});
    MessageBoxRecorder boxes;
    // Answering No must make the call return false after exactly one box, and leave the kind, the
    // cell and the modified flag as they were.
    boxes.Answer(vexaldrin::IdNo);
    EXPECT_FALSE(study.ChangeVariableKind(1, VarKind::Fecha, true, true, false));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, Q("Gestión de variables"));
    EXPECT_EQ(boxes.Last().text,
              Q("Al transformar una variable de tipo Categoría/Nominal \na tipo Fecha, los datos "
                "incorrectos y los códigos serán eliminados\n¿ Desea continuar ?"));
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::CatNom);
    EXPECT_EQ(study.GetCellText(0, 1), Q("3"));
    EXPECT_FALSE(study.Modified());

    // The same question answered Yes lets the change go through.
    boxes.Answer(vexaldrin::IdYes);
    EXPECT_TRUE(study.ChangeVariableKind(1, VarKind::Fecha, true, true, false));
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::Fecha);

    // A change that loses nothing asks nothing.
    boxes.Clear();
    // Date to text is a change that loses nothing.
    EXPECT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, true, true, false));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(KindChange, QuestionsNameTheirLossesByFamily)
{
    struct Case
    {
        int from;
        int to;
        const char *text;
    };
    // Three different losses, each named by its own question: codes and wrong data, all data and
    // codes, or every value but the first. Build gives V no records, so the wording depends on the
    // two kinds alone.
    const std::vector<Case> cases = {
        {VarKind::NumMet, VarKind::CatNom,
         "Al transformar una variable de tipo Numérica métrica \na tipo Categoría/Nominal, se "
         "eliminarán los códigos y datos incorrectos.\n¿ Desea continuar ?"},
        {VarKind::Alfanumerica, VarKind::Orden,
         "Al transformar una variable de tipo Alfanumérica \na tipo Orden de los registros, los datos y los "
         "códigos serán eliminados\n¿ Desea continuar ?"},
        {VarKind::Multiple, VarKind::CatNom,
         "Al transformar una variable de tipo Múltiple \na tipo Categoría/Nominal, sólo se "
         "conservará el primer valor\n¿ Desea continuar ?"},
    };
    for (const Case &c : cases) {
        study.Clear();
        Build(c.from, {});
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdNo);
        EXPECT_FALSE(study.ChangeVariableKind(1, std::uint8_t(c.to), true, true, false));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        QString kindName;
        // The kind's name only labels a failing comparison.
        VariableKindName(std::uint8_t(c.to), kindName);
        EXPECT_EQ(boxes.Last().text, Q(c.text)) << kindName.toStdString();
    }
}

TEST_F(KindChange, RefusedChangesLeaveTheStudyAsItWas)
{
    Build(VarKind::CatNom, {Q("3")});
    const int logical = study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    study.SetModified(false);
    // Nothing to change: true, untouched.
    EXPECT_TRUE(study.ChangeVariableKind(1, VarKind::CatNom, false, true, false));
    // A logical column, an unknown kind, a synonym of itself for the first variable.
    EXPECT_FALSE(study.ChangeVariableKind(logical, VarKind::CatNom, false, true, false));
    EXPECT_FALSE(study.ChangeVariableKind(1, VarKind::Booleana, false, true, false));
    EXPECT_FALSE(study.ChangeVariableKind(1, 0, false, true, false));
    EXPECT_FALSE(study.ChangeVariableKind(0, VarKind::Sinonimo, false, true, false));
    // Column 7 does not exist; the study has three columns.
    EXPECT_FALSE(study.ChangeVariableKind(7, VarKind::CatNom, false, true, false));
    // None of the refusals, nor the no-op change to CatNom, may mark the study as modified.
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.VariableAt(logical)->GetKind(), VarKind::Booleana);
    EXPECT_EQ(study.VariableAt(0)->GetKind(), VarKind::CatNom);

    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Sinonimo, false, true, false));
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::Sinonimo);
    EXPECT_EQ(study.GetCellText(0, 1), Q("1")); // now reads ID
}

TEST_F(KindChange, SynonymsOfTheChangedVariableFollowIt)
{
    Build(VarKind::CatNom, {Q("3"), Q("+")});
    const int synonym = study.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
    auto *alias = dynamic_cast<TVariableSinonimo *>(study.VariableAt(synonym));
    ASSERT_NE(alias, nullptr);
    alias->SetTarget(study.GetVariable(1));
    // The cell handle is taken before the change. The change must keep that same handle both in
    // the study and as the synonym's target, which is why S shows V's converted values and later
    // edits.
    const TVarCellPtr cell = study.GetVariable(1);

    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, false, true, false));
    EXPECT_EQ(study.GetVariable(1), cell);
    EXPECT_EQ(alias->TargetCell(), cell);
    EXPECT_EQ(alias->GetValueKind(), VarKind::Alfanumerica);
    EXPECT_EQ(Texts(synonym), (std::vector<QString>{Q("3"), Q("+")}));
    study.SetCellText(0, 1, QStringLiteral("three"));
    EXPECT_EQ(study.GetCellText(0, synonym), Q("three"));
}

TEST_F(KindChange, ASynonymBecomesAVariableOfItsOwn)
{
    Build(VarKind::CatNom, {Q("3"), Q("4")}, {{Q("target code"), Q("3")}});
    const int synonym = study.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
    auto *alias = dynamic_cast<TVariableSinonimo *>(study.VariableAt(synonym));
    alias->SetTarget(study.GetVariable(1));
    ASSERT_TRUE(study.AddCode(synonym, QStringLiteral("own"), QStringLiteral("4")));

    // Changing the synonym itself turns S into a column of its own. It copies the values it showed
    // and keeps its own name and its own code "own", not V's "target code".
    ASSERT_TRUE(study.ChangeVariableKind(synonym, VarKind::CatNom, false, true, false));
    EXPECT_EQ(study.VariableAt(synonym)->GetKind(), VarKind::CatNom);
    EXPECT_EQ(study.GetVariableName(synonym), QStringLiteral("S"));
    EXPECT_EQ(Texts(synonym), (std::vector<QString>{Q("3"), Q("4")}));
    ASSERT_EQ(study.CodeCount(synonym), 1);
    EXPECT_EQ(study.GetCodeName(synonym, 0), QStringLiteral("own"));
    // The former target is not touched by later changes of the new variable.
    study.SetCellText(0, synonym, QStringLiteral("9"));
    EXPECT_EQ(study.GetCellText(0, 1), Q("3"));
}

TEST_F(KindChange, WithoutReplaceBothVariablesStay)
{
    Build(VarKind::CatNom, {Q("3")});
    // With the fourth argument false, the converted column takes V's index and the old V moves to
    // index 2. Both columns share the name V and hold the value 3.
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, false, false, false));
    ASSERT_EQ(study.VariableCount(), 3);
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::Alfanumerica);
    EXPECT_EQ(study.VariableAt(2)->GetKind(), VarKind::CatNom);
    EXPECT_EQ(study.GetVariableName(1), study.GetVariableName(2));
    EXPECT_EQ(study.GetCellText(0, 1), Q("3"));
    EXPECT_EQ(study.GetCellText(0, 2), Q("3"));
}

TEST_F(KindChange, WithoutReplaceEveryVariableKeepsItsGroup)
{
    Build(VarKind::CatNom, {Q("3")});
    study.AddVariable(QStringLiteral("W"), VarKind::NumMet);
    study.AddGroup(QStringLiteral("G0"), QString());
    study.AddGroup(QStringLiteral("G1"), QString());
    // ID goes into G1, V into G0 and W into no group (-1).
    study.SetVariableGroup(0, 1);
    study.SetVariableGroup(1, 0);
    study.SetVariableGroup(2, -1);
    // The insert adds a map entry, and the copy takes the group of the column it came from; W
    // shifts to index 3 and keeps -1.
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, false, false, false));
    ASSERT_EQ(study.VariableCount(), 4);
    EXPECT_EQ(study.Groups().MapCount(), 4);
    EXPECT_EQ(study.GetVariableGroup(0), 1);  // ID
    EXPECT_EQ(study.GetVariableGroup(1), 0);  // the new V, in the group of the V it comes from
    EXPECT_EQ(study.GetVariableGroup(2), 0);  // the old V
    EXPECT_EQ(study.GetVariableGroup(3), -1); // W
    // Replacing keeps the map as it is.
    ASSERT_TRUE(study.ChangeVariableKind(3, VarKind::NumOrd, false, true, false));
    EXPECT_EQ(study.Groups().MapCount(), 4);
    EXPECT_EQ(study.GetVariableGroup(2), 0);
    EXPECT_EQ(study.GetVariableGroup(3), -1);
}

TEST_F(KindChange, TheLastColumnOfRecordsChangedToAComputedKindTakesTheSelectionAlong)
{
    // V is the only stored column here.
    study.AddVariable(QStringLiteral("V"), VarKind::CatNom);
    for (const char *value : {"1", "2", "3"})
        study.SetCellText(study.AppendRecord(true), 0, Q(value));
    ASSERT_EQ(study.SelectedCount(), 3);
    // With no stored column left, the records go as well, and with them the selection count and
    // each record's selected flag.
    ASSERT_TRUE(study.ChangeVariableKind(0, VarKind::Virtual, false, true, false));
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_FALSE(study.IsRecordSelected(0));
}

TEST_F(KindChange, OrderAndRandomKindsAreConvertedEvenWithinTheirValueKind)
{
    Build(VarKind::NumMet, {Q("7"), Q("8"), Q("9")});
    // Orden numbers the records 1, 2, 3 in record order and discards 7, 8, 9.
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Orden, false, true, false));
    // The new numbering, once.
    EXPECT_EQ(Texts(1), (std::vector<QString>{Q("1"), Q("2"), Q("3")}));
    // Converting on to NumOrd keeps that numbering rather than renumbering again.
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::NumOrd, false, true, false));
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::NumOrd);
    EXPECT_EQ(Texts(1), (std::vector<QString>{Q("1"), Q("2"), Q("3")}));
}

TEST_F(KindChange, TheWeightingVariableStaysOnlyWhileItWeighs)
{
    Build(VarKind::NumMet, {Q("2")});
    study.Properties().WeightVariable = 1;
    study.Properties().Weighted = true;
    // NumOrd still weighs, so weighting stays on; a text column does not, so the weight variable
    // resets to -1 and weighting turns off.
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::NumOrd, false, true, false));
    EXPECT_EQ(study.Properties().WeightVariable, 1);
    EXPECT_TRUE(study.Properties().Weighted);
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, false, true, false));
    EXPECT_EQ(study.Properties().WeightVariable, -1);
    EXPECT_FALSE(study.Properties().Weighted);
}

TEST_F(KindChange, ExpressionsNamingTheChangedVariableRunOnTheNewOne)
{
    Build(VarKind::NumOrd, {Q("3"), Q("4")});
    const int plus = study.AddVariable(QStringLiteral("PLUS"), VarKind::ExpAri);
    study.VariableAt(plus)->SetDefaultValue(QStringLiteral("V+1"));
    // A jump rule on V with condition V=4 and target PLUS, which must move over to the new column.
    ASSERT_TRUE(study.AddJump(1, QStringLiteral("PLUS"), true, QString(), QStringLiteral("V=4")));
    // PLUS is V+1 on the NumOrd values 3 and 4.
    EXPECT_EQ(Texts(plus), (std::vector<QString>{Q("4"), Q("5")}));
    const auto generation = study.Generation();

    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::NumMet, false, true, true));
    EXPECT_NE(study.Generation(), generation);
    study.SetCellText(0, 1, QStringLiteral("2,5"));
    // With V now metric, 2,5 + 1 gives 3,5, so PLUS reads the new column and not the replaced one.
    EXPECT_EQ(Texts(plus), (std::vector<QString>{Q("3,5"), Q("5")}));
    // The rule came along and still compiles against the new variable.
    ASSERT_EQ(study.JumpCount(1), 1);
    EXPECT_EQ(study.GetJumpCondition(1, 0), QStringLiteral("V=4"));
    EXPECT_EQ(study.GetJumpTarget(1, 0), QStringLiteral("PLUS"));

    // A text cannot be added to: the expression is reset instead of running on old bindings.
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, false, true, true));
    EXPECT_EQ(Texts(plus), (std::vector<QString>{Q("0"), Q("0")}));
}

TEST_F(KindChange, ObserversHearTheReplacement)
{
    struct Listener : TStudyObserver
    {
        QStringList heard;
        // Both notifications are recorded with their column index, in the order they arrive.
        void VariableAboutToBeReplaced(int v) override { heard << QStringLiteral("about %1").arg(v); }
        void VariableReplaced(int v) override { heard << QStringLiteral("done %1").arg(v); }
    } listener;
    Build(VarKind::CatNom, {Q("3")});
    study.AddObserver(&listener);
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::Alfanumerica, false, true, false));
    study.RemoveObserver(&listener);
    // The about-to-be-replaced notification must come before the replaced one, both for column 1.
    EXPECT_EQ(listener.heard, (QStringList{Q("about 1"), Q("done 1")}));
}

TEST_F(KindChange, EveryFamilySurvivesASaveAndReopen)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("k.kvt"));
    study.AddVariable(QStringLiteral("N"), VarKind::NumMet);
    // Seven from/to pairs, each becoming a column named K with the source kind's number, placed
    // after N at index 0; indexes holds their column numbers in pair order.
    const std::vector<std::pair<int, int>> changes = {
        {VarKind::CatNom, VarKind::Alfanumerica}, {VarKind::NumMet, VarKind::CatNom},
        {VarKind::Fecha, VarKind::Alfanumerica},  {VarKind::Alfanumerica, VarKind::Multiple},
        {VarKind::Multiple, VarKind::NumOrd},     {VarKind::ExpAri, VarKind::NumMet},
        {VarKind::Virtual, VarKind::CatNom},
    };
    std::vector<int> indexes;
    for (const auto &[from, to] : changes)
        indexes.push_back(study.AddVariable(QStringLiteral("K%1").arg(from), from));
    const int expression = indexes[5];
    study.VariableAt(expression)->SetDefaultValue(QStringLiteral("N*3"));
    ASSERT_TRUE(study.AddCode(indexes[6], QStringLiteral("big"), QStringLiteral("N>1")));
    // Values for the seven columns in pair order; the ExpAri and Virtual columns get empty texts
    // because they compute their own.
    const std::vector<const char *> values = {"2", "3", "01/02/2020", "1;2", "4;1", "", ""};
    for (int record = 0; record < 2; ++record) {
        study.AppendRecord(true);
        study.SetCellText(record, 0, QString::number(record + 1));
        for (std::size_t i = 0; i < changes.size(); ++i)
            study.SetCellText(record, indexes[i], Q(values[i]));
    }
    for (std::size_t i = 0; i < changes.size(); ++i)
        ASSERT_TRUE(study.ChangeVariableKind(indexes[i], std::uint8_t(changes[i].second), false,
                                             true, true));
    std::vector<std::vector<QString>> before;
    for (const int index : indexes)
        before.push_back(Texts(index));
    // N*3 with N equal to 1 and 2 gives 3 and 6, kept after conversion to NumMet.
    EXPECT_EQ(before[5], (std::vector<QString>{Q("3"), Q("6")}));
    // The code "big" is N>1: N=1 meets no condition and reads "&", while N=2 gives code 1.
    EXPECT_EQ(before[6], (std::vector<QString>{Q("&"), Q("1")}));
    ASSERT_TRUE(study.SaveToFile(path, true));

    TEstudi reopened;
    const TCurrentStudyScope other(&reopened);
    // Reopened into a second study, which is made current for the rest of the test. Every kind and
    // every cell text must match what the converted study showed before saving.
    ASSERT_TRUE(reopened.Open(path, true, false));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(reopened.VariableAt(indexes[i])->GetKind(), changes[i].second);
        std::vector<QString> after;
        for (int record = 0; record < reopened.RecordCount(); ++record)
            after.push_back(reopened.GetCellText(record, indexes[i]));
        EXPECT_EQ(after, before[i]) << i;
    }
}

TEST_F(KindChange, TheValuesControlIsNotDoubled)
{
    Build(VarKind::NumMet, {Q("3")});
    // This values text alone gives V one control, as the count of 1 shows.
    study.VariableAt(1)->SetValuesText(QStringLiteral("1_5"));
    ASSERT_EQ(study.ControlCount(1), 1);
    ASSERT_TRUE(study.AddControl(1, QStringLiteral("V=4"), QStringLiteral("four"), true, true));
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::NumOrd, false, true, false));
    // The change must not add the values control a second time, so there are still two controls,
    // with the user rule second.
    ASSERT_EQ(study.ControlCount(1), 2);
    EXPECT_EQ(study.GetControlCondition(1, 1), QStringLiteral("V=4"));
    // The message came along with the rule.
    EXPECT_EQ(study.GetControlMessage(1, 1), QStringLiteral("four"));
    EXPECT_TRUE(study.ControlIsWarning(1, 1));
}

TEST_F(KindChange, TextToNumberTakesTheNumericLengths)
{
    Build(VarKind::Alfanumerica, {Q("1,25")});
    // A text length far from the numeric one, so the check shows that conversion resets lengths
    // rather than keeping them.
    study.VariableAt(1)->Length1 = 40;
    ASSERT_TRUE(study.ChangeVariableKind(1, VarKind::NumMet, false, true, false));
    // Converting to NumMet gives the numeric length 8 with 3 decimals, and "1,25" is read as 1.25.
    EXPECT_EQ(study.VariableAt(1)->Length1, 8);
    EXPECT_EQ(study.VariableAt(1)->GetDecimals(), 3);
    EXPECT_EQ(study.GetCellNumber(0, 1), 1.25);
}

namespace {

// One source variable V built for the conversion table, with the texts typed into its records.
struct TableSource
{
    // The key prefix of this source's rows in the expected table.
    const char *name;
    int kind;
    std::vector<const char *> values; // typed into V; none for the kinds that fill themselves
    // Records to append; records past the end of values get only N.
    int records;
    const char *definition = nullptr; // the formula of a computed V
    int synonymTargetKind = 0;        // V is a synonym of a variable T of this kind
};

// The texts of a converted record: its display text, and its stored text after a "~" when the
// two differ.
QString CellPin(const TEstudi &study, int record, int variable)
{
    // For example, equal texts give "3", while different ones give the display text, then "~",
    // then the stored text.
    const QString text = study.GetCellText(record, variable);
    const QString raw = study.GetCellRawText(record, variable);
    return raw == text ? text : text + QLatin1Char('~') + raw;
}

} // namespace

// Pins what every source kind gives every kind whose records are converted, record by record.
TEST_F(KindChange, ConversionTableOfEverySourceKindToEveryConvertedKind)
{
    // Each row gives the source kind, the texts typed into V (into T for a synonym) and the number
    // of records. Orden, Aleatoria and the recording kinds type nothing and fill their own cells.
    const TableSource sources[] = {
        {"CatNom", VarKind::CatNom, {"12", "+", "&", "-", "", "0", "3", "70000"}, 8},
        {"Multiple", VarKind::Multiple, {"5;2", "+", "&", "-", "", "0", "2147483647", "7"}, 8},
        {"NumMet", VarKind::NumMet, {"2,5", "3", "-1", "0,5", "+", "&", "-", ""}, 8},
        {"NumOrd", VarKind::NumOrd, {"1,5", "4", "-2", "3000000000", "+", "&", "-", ""}, 8},
        {"Alfanumerica",
         VarKind::Alfanumerica,
         {" 12 ", "-3", "x", "+", "&", "-", "", "3;1;3", "3,5", "1.234.5", "01/02/2020", "12:30",
          "01/02/2020 12:30", "2147483648", "3.5", "0"},
         16},
        {"Fecha", VarKind::Fecha, {"01/02/2020", "+", "&", "-", "", "31/12/1899"}, 6},
        {"Hora", VarKind::Hora, {"12:30:05", "+", "&", "-", "", "00:00:00"}, 6},
        {"FechaHora", VarKind::FechaHora, {"01/02/2020 12:30", "+", "&", "-", ""}, 5},
        {"Orden", VarKind::Orden, {}, 3},
        {"Aleatoria", VarKind::Aleatoria, {}, 3},
        {"FecGrab", VarKind::FecGrab, {}, 2},
        {"HorGrab", VarKind::HorGrab, {}, 2},
        {"ExpAri half", VarKind::ExpAri, {}, 8, "N/2"},
        {"ExpAri less ten", VarKind::ExpAri, {}, 8, "N-10"},
        {"Virtual", VarKind::Virtual, {}, 8, nullptr},
        {"Sinonimo of Multiple", VarKind::Sinonimo, {"5;2", "+", "", "3"}, 4, nullptr,
         VarKind::Multiple},
        {"Sinonimo of Alfanumerica", VarKind::Sinonimo, {"7", "1;2", "x", "-"}, 4, nullptr,
         VarKind::Alfanumerica},
    };
    // The eight kinds whose records are converted. A source is never converted to its own kind, so
    // each of these kinds, as a source, lacks exactly one key in the table.
    const int targets[] = {VarKind::CatNom,       VarKind::Multiple, VarKind::NumMet,
                           VarKind::NumOrd,       VarKind::Alfanumerica,
                           VarKind::Fecha,        VarKind::Hora,     VarKind::FechaHora};
    // Record r of N holds numbers[r % 8].
    const char *numbers[] = {"5", "15", "25", "-", "", "0", "2,5", "-7"};
    // Keys are "source>target number", and each value joins the records with '|'. Worked rows:
    // "Virtual>1" gives 1 for N of 5, 0, 2,5 and -7 (all under 10), 2 for 15 and 3 for 25, with
    // "-" kept and the empty N left empty. "ExpAri half>2" truncates 2,5 to 2 and empties -3,5. In
    // all NumOrd rows, the source's 1,5 already reads 2.
    const std::map<QString, QString> expected = {
        {Q("CatNom>2"), Q("12|+|&|-||0|3|70000")},
        {Q("CatNom>3"), Q("12|+|&|-||0|3|70000")},
        {Q("CatNom>4"), Q("12|+|&|-||0|3|70000")},
        {Q("CatNom>5"), Q("12|+|&|-||0|3|70000")},
        {Q("CatNom>6"), Q("30/12/1899|+|&|-||30/12/1899|30/12/1899|")},
        {Q("CatNom>7"), Q("12:00:00|+|&|-||00:00:00|03:00:00|")},
        {Q("CatNom>8"), Q("30/12/1899|+|&|-||30/12/1899|30/12/1899|")},
        {Q("Multiple>1"), Q("5|+|&|-||0|2147483647|7")},
        {Q("Multiple>3"), Q("5|+|&|-||0|2147483647|7")},
        {Q("Multiple>4"), Q("5|+|&|-||0|2147483647|7")},
        {Q("Multiple>5"), Q("5;2|+|&|-||0|2147483647|7")},
        {Q("Multiple>6"), Q("|||||||")},
        {Q("Multiple>7"), Q("|||||||")},
        {Q("Multiple>8"), Q("|||||||")},
        {Q("NumMet>1"), Q("|3|||+|&|-|")},
        {Q("NumMet>2"), Q("|3|||+|&|-|")},
        {Q("NumMet>4"), Q("2,5|3|-1|0,5|+|&|-|")},
        {Q("NumMet>5"), Q("2,5|3|-1|0,5|+|&|-|")},
        {Q("NumMet>6"), Q("|30/12/1899|||+|&|-|")},
        {Q("NumMet>7"), Q("|03:00:00|||+|&|-|")},
        {Q("NumMet>8"), Q("|30/12/1899|||+|&|-|")},
        {Q("NumOrd>1"), Q("2|4|||+|&|-|")},
        {Q("NumOrd>2"), Q("2|4||3000000000|+|&|-|")},
        {Q("NumOrd>3"), Q("2|4|-2|3000000000|+|&|-|")},
        {Q("NumOrd>5"), Q("2|4|-2|3000000000|+|&|-|")},
        {Q("NumOrd>6"), Q("30/12/1899|30/12/1899|||+|&|-|")},
        {Q("NumOrd>7"), Q("02:00:00|04:00:00|||+|&|-|")},
        {Q("NumOrd>8"), Q("30/12/1899|30/12/1899|||+|&|-|")},
        {Q("Alfanumerica>1"), Q("12|||+|&|-||||||||||0")},
        {Q("Alfanumerica>2"), Q("12|||+|&|-||1;3||||||||0")},
        {Q("Alfanumerica>3"), Q("12|-3||+|&|-|||3,5|||||2147483648|3,5|0")},
        {Q("Alfanumerica>4"), Q("12|-3||+|&|-|||3,5|||||2147483648|3,5|0")},
        {Q("Alfanumerica>6"), Q("|||+|&|-|||||01/02/2020|||||")},
        {Q("Alfanumerica>7"), Q("12:00:00|||+|&|-||||||12:30:00||||00:00:00")},
        {Q("Alfanumerica>8"), Q("30/12/1899|||+|&|-|||||01/02/2020|30/12/1899|01/02/2020|||30/12/1899")},
        {Q("Fecha>1"), Q("|+|&|-||")},
        {Q("Fecha>2"), Q("|+|&|-||")},
        {Q("Fecha>3"), Q("|||||")},
        {Q("Fecha>4"), Q("|||||")},
        {Q("Fecha>5"), Q("01/02/2020|+|&|-||31/12/1899")},
        {Q("Fecha>7"), Q("00:00:00|+|&|-||00:00:00")},
        {Q("Fecha>8"), Q("01/02/2020|+|&|-||31/12/1899")},
        {Q("Hora>1"), Q("|+|&|-||")},
        {Q("Hora>2"), Q("|+|&|-||")},
        {Q("Hora>3"), Q("|||||")},
        {Q("Hora>4"), Q("|||||")},
        {Q("Hora>5"), Q("12:30:05|+|&|-||00:00:00")},
        {Q("Hora>6"), Q("30/12/1899|+|&|-||30/12/1899")},
        {Q("Hora>8"), Q("30/12/1899|+|&|-||30/12/1899")},
        {Q("FechaHora>1"), Q("|+|&|-|")},
        {Q("FechaHora>2"), Q("|+|&|-|")},
        {Q("FechaHora>3"), Q("||||")},
        {Q("FechaHora>4"), Q("||||")},
        {Q("FechaHora>5"), Q("01/02/2020|+|&|-|")},
        {Q("FechaHora>6"), Q("01/02/2020|+|&|-|")},
        {Q("FechaHora>7"), Q("00:00:00|+|&|-|")},
        {Q("Orden>1"), Q("1|2|3")},
        {Q("Orden>2"), Q("1|2|3")},
        {Q("Orden>3"), Q("1|2|3")},
        {Q("Orden>4"), Q("1|2|3")},
        {Q("Orden>5"), Q("1|2|3")},
        {Q("Orden>6"), Q("30/12/1899|30/12/1899|30/12/1899")},
        {Q("Orden>7"), Q("01:00:00|02:00:00|03:00:00")},
        {Q("Orden>8"), Q("30/12/1899|30/12/1899|30/12/1899")},
        {Q("Aleatoria>1"), Q("7|7|7")},
        {Q("Aleatoria>2"), Q("7|7|7")},
        {Q("Aleatoria>3"), Q("7|7|7")},
        {Q("Aleatoria>4"), Q("7|7|7")},
        {Q("Aleatoria>5"), Q("7|7|7")},
        {Q("Aleatoria>6"), Q("30/12/1899|30/12/1899|30/12/1899")},
        {Q("Aleatoria>7"), Q("07:00:00|07:00:00|07:00:00")},
        {Q("Aleatoria>8"), Q("30/12/1899|30/12/1899|30/12/1899")},
        {Q("FecGrab>1"), Q("|")},
        {Q("FecGrab>2"), Q("|")},
        {Q("FecGrab>3"), Q("|")},
        {Q("FecGrab>4"), Q("|")},
        {Q("FecGrab>5"), Q("15/03/2023|15/03/2023")},
        {Q("FecGrab>6"), Q("15/03/2023|15/03/2023")},
        {Q("FecGrab>7"), Q("00:00:00|00:00:00")},
        {Q("FecGrab>8"), Q("15/03/2023|15/03/2023")},
        {Q("HorGrab>1"), Q("|")},
        {Q("HorGrab>2"), Q("|")},
        {Q("HorGrab>3"), Q("|")},
        {Q("HorGrab>4"), Q("|")},
        {Q("HorGrab>5"), Q("10:30:00|10:30:00")},
        {Q("HorGrab>6"), Q("30/12/1899|30/12/1899")},
        {Q("HorGrab>7"), Q("10:30:00|10:30:00")},
        {Q("HorGrab>8"), Q("30/12/1899|30/12/1899")},
        {Q("ExpAri half>1"), Q("|||-||0||")},
        {Q("ExpAri half>2"), Q("2|7|12|-||0|1|")},
        {Q("ExpAri half>3"), Q("2,5|7,5|12,5|-||0|1,25|-3,5")},
        {Q("ExpAri half>4"), Q("2,5|7,5|12,5|-||0|1,25|-3,5")},
        {Q("ExpAri half>5"), Q("2,5|7,5|12,5|-||0|1,25|-3,5")},
        {Q("ExpAri half>6"), Q("|||||||")},
        {Q("ExpAri half>7"), Q("|||||||")},
        {Q("ExpAri half>8"), Q("|||||||")},
        {Q("ExpAri less ten>1"), Q("|5|15|-||||")},
        {Q("ExpAri less ten>2"), Q("|5|15|-||||")},
        {Q("ExpAri less ten>3"), Q("-5|5|15|-||-10|-7,5|-17")},
        {Q("ExpAri less ten>4"), Q("-5|5|15|-||-10|-7,5|-17")},
        {Q("ExpAri less ten>5"), Q("-5|5|15|-||-10|-7,5|-17")},
        {Q("ExpAri less ten>6"), Q("|||||||")},
        {Q("ExpAri less ten>7"), Q("|||||||")},
        {Q("ExpAri less ten>8"), Q("|||||||")},
        {Q("Virtual>1"), Q("1|2|3|-||1|1|1")},
        {Q("Virtual>2"), Q("1;2|2|3|-||1;2|1;2|1;2")},
        {Q("Virtual>3"), Q("1|2|3|-||1|1|1")},
        {Q("Virtual>4"), Q("1|2|3|-||1|1|1")},
        {Q("Virtual>5"), Q("1;2|2|3|-||1;2|1;2|1;2")},
        {Q("Virtual>6"), Q("|||||||")},
        {Q("Virtual>7"), Q("|||||||")},
        {Q("Virtual>8"), Q("|||||||")},
        {Q("Sinonimo of Multiple>1"), Q("5|+||3")},
        {Q("Sinonimo of Multiple>2"), Q("5;2|+||3")},
        {Q("Sinonimo of Multiple>3"), Q("5|+||3")},
        {Q("Sinonimo of Multiple>4"), Q("5|+||3")},
        {Q("Sinonimo of Multiple>5"), Q("5;2|+||3")},
        {Q("Sinonimo of Multiple>6"), Q("|||")},
        {Q("Sinonimo of Multiple>7"), Q("|||")},
        {Q("Sinonimo of Multiple>8"), Q("|||")},
        {Q("Sinonimo of Alfanumerica>1"), Q("7|||-")},
        {Q("Sinonimo of Alfanumerica>2"), Q("7|1;2||-")},
        {Q("Sinonimo of Alfanumerica>3"), Q("7|||-")},
        {Q("Sinonimo of Alfanumerica>4"), Q("7|||-")},
        {Q("Sinonimo of Alfanumerica>5"), Q("7|1;2|x|-")},
        {Q("Sinonimo of Alfanumerica>6"), Q("|||-")},
        {Q("Sinonimo of Alfanumerica>7"), Q("07:00:00|||-")},
        {Q("Sinonimo of Alfanumerica>8"), Q("30/12/1899|||-")},
    };

    // The recording kinds read a fixed clock while the table runs.
    const TScopedRecordingClock clock([] { return 45000.0 + 10.5 / 24; });
    // Each result, written in the same form as an entry of the expected map.
    QStringList actual;
    for (const TableSource &source : sources) {
        for (const int target : targets) {
            if (target == source.kind)
                continue;
            study.Clear();
            const int n = study.AddVariable(QStringLiteral("N"), VarKind::NumMet);
            const int v = study.AddVariable(QStringLiteral("V"), source.kind);
            ASSERT_EQ(v, 1);
            // The values go into V itself, or into T when V is a synonym of T, so the conversion
            // reads them through the synonym.
            int typed = v;
            if (source.synonymTargetKind != 0) {
                typed = study.AddVariable(QStringLiteral("T"), source.synonymTargetKind);
                auto *synonym = dynamic_cast<TVariableSinonimo *>(study.VariableAt(v));
                ASSERT_NE(synonym, nullptr);
                synonym->SetTarget(study.GetVariable(typed));
            }
            // A range of 7 to 7 makes every Aleatoria record 7, which pins as "7" and "07:00:00".
            if (auto *random = dynamic_cast<TVariableAleatoria *>(study.VariableAt(v)))
                random->RandomMin = random->RandomMax = 7;
            if (source.definition)
                study.VariableAt(v)->SetDefaultValue(QString::fromUtf8(source.definition));
            // The same three bands as in ComputedSourcesGiveTheirValues, so records take 1, 2 or 3
            // from N.
            if (source.kind == VarKind::Virtual) {
                ASSERT_TRUE(study.AddCode(v, QStringLiteral("low"), QStringLiteral("N<10")));
                ASSERT_TRUE(study.AddCode(v, QStringLiteral("mid"), QStringLiteral("N<20")));
                ASSERT_TRUE(study.AddCode(v, QStringLiteral("high"), QStringLiteral("N>=20")));
            }
            for (int record = 0; record < source.records; ++record) {
                study.AppendRecord(true);
                // N cycles through numbers every eight records, so sources with up to eight
                // records see each N value once.
                study.SetCellText(record, n, QString::fromUtf8(numbers[record % 8]));
                if (record < int(source.values.size()))
                    study.SetCellText(record, typed, QString::fromUtf8(source.values[record]));
            }
            // For example, "ExpAri half>3" for the N/2 expression converted to kind 3.
            const QString key =
                QStringLiteral("%1>%2").arg(QString::fromUtf8(source.name)).arg(target);
            SCOPED_TRACE(key.toStdString());
            ASSERT_TRUE(study.ChangeVariableKind(v, std::uint8_t(target), false, true, false));
            ASSERT_EQ(study.VariableAt(v)->GetKind(), target);
            QStringList cells;
            for (int record = 0; record < study.RecordCount(); ++record)
                cells << CellPin(study, record, v);
            const QString got = cells.join(QLatin1Char('|'));
            actual << QStringLiteral("{Q(\"%1\"), Q(\"%2\")},").arg(key, got);
            const auto it = expected.find(key);
            // A pair without an entry compares against "(not pinned)", so any new source or target
            // fails until its row is added.
            EXPECT_EQ(got, it == expected.end() ? QStringLiteral("(not pinned)") : it->second);
        }
    }
    // The table as it converts now, to compare a failure with.
    if (HasFailure())
        std::cout << actual.join(QLatin1Char('\n')).toStdString() << '\n';
}

TEST_F(KindChange, AComputedValueShownWithACodesDigitsStaysInThatCodeWhenAStoredKindTakesIt)
{
    const int a = study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    const int b = study.AddVariable(QStringLiteral("B"), VarKind::NumMet);
    const int s = study.AddVariable(QStringLiteral("S"), VarKind::ExpAri);
    study.VariableAt(s)->SetDefaultValue(QStringLiteral("A+B"));
    // S is A+B, with one code "tres" whose value is 0,3.
    ASSERT_TRUE(study.AddCode(s, QStringLiteral("tres"), QStringLiteral("0,3")));
    // The records sum to 0,1+0,2, 0,3+0 and 0,2+0,2.
    for (const auto &[first, second] : {std::pair{"0,1", "0,2"}, {"0,3", "0"}, {"0,2", "0,2"}}) {
        const int record = study.AppendRecord(true);
        study.SetCellText(record, a, Q(first));
        study.SetCellText(record, b, Q(second));
    }
    // 0.1+0.2 as a double is not the double 0.3, so the first record only shows the code's digits;
    // it is not equal to the code value.
    ASSERT_EQ(study.GetCellNumber(0, s), 0.1 + 0.2) << "the sum is not the double of 0,3";

    // Per record: the text shown, the labels shown and whether INDEFINIDA selects it.
    const auto seen = [this, s] {
        study.SetSelection(QStringLiteral("INDEFINIDA(S)=1"), QStringLiteral("definidos"));
        std::vector<QString> rows;
        for (int record = 0; record < study.RecordCount(); ++record)
            rows.push_back(study.GetCellText(record, s) + QLatin1Char('|') +
                           study.VariableAt(s)->GetCodeLabels(record) + QLatin1Char('|') +
                           (study.IsRecordSelected(record) ? Q("in") : Q("out")));
        return rows;
    };
    EXPECT_EQ(seen(), (std::vector<QString>{Q("0,3|tres|in"), Q("0,3|tres|in"), Q("0,4|0,4|out")}));

    // After conversion to stored NumMet, the three records must behave as before, and a typed 0,3
    // in a new fourth record must behave like the computed one.
    ASSERT_TRUE(study.ChangeVariableKind(s, VarKind::NumMet, false, true, false));
    study.SetCellText(study.AppendRecord(true), s, Q("0,3"));
    EXPECT_EQ(seen(), (std::vector<QString>{Q("0,3|tres|in"), Q("0,3|tres|in"),
                                            Q("0,4|0,4|out"), Q("0,3|tres|in")}));
}
