// The example studies committed in examples/: they open, hold what they were made with, save to
// the same bytes, and are still exactly what the generator program writes.

#include "model/study/Estudi.h"

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/rules/Salto.h"
#include "platform/Conversions.h"

#include "model/study/GruposVar.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "support/MessageBoxRecorder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Comes from a build definition, so the tests read the committed files in place rather than
// copies.
const QString ExamplesDir = QStringLiteral(VEXALDRIN_EXAMPLES_DIR);
const QString Household = QStringLiteral("household.kvt");
const QString Small = QStringLiteral("small.kvt");

// Returns an empty array when the file cannot be opened, which is why callers assert that the
// result is non-empty before comparing bytes.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString Committed(const QString &name)
{
    return ExamplesDir + QLatin1Char('/') + name;
}

// Record is a zero-based row, variable is looked up by name, and text is the exact display text
// expected from GetCellText.
struct Cell
{
    int record;
    const char *variable;
    const char *text;
};

// The ASSERT on a missing variable returns only from this helper, not from the calling test. Cells
// after a bad name in the list are therefore skipped, but the test goes on.
void ExpectCells(const TEstudi &study, const std::vector<Cell> &cells)
{
    for (const Cell &cell : cells) {
        const int variable = study.IndexOfVariable(QString::fromUtf8(cell.variable));
        ASSERT_GE(variable, 0) << cell.variable;
        EXPECT_EQ(study.GetCellText(cell.record, variable), QString::fromUtf8(cell.text))
            << cell.variable << " record " << cell.record;
    }
}

// Each test gets its own temporary directory for saved files, which disappears with the fixture.
// The recorder collects any message boxes raised so that a test can demand there were none.
class Examples : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    vexaldrin::test::MessageBoxRecorder boxes;
};

} // namespace

TEST_F(Examples, HouseholdSurveyOpensWithItsVariablesRulesAndRecords)
{
    TEstudi study;
    // A failed open stops the test, since every later check indexes into the loaded variables and
    // records.
    ASSERT_TRUE(study.Open(Committed(Household), true, false));
    EXPECT_EQ(study.VariableCount(), 44);
    EXPECT_EQ(study.RecordCount(), 200);
    EXPECT_EQ(study.Description(),
              QStringLiteral("Encuesta de condiciones de vida de los hogares 2024 (datos de "
                             "ejemplo, sin valor estadístico)"));

    // Every kind a survey uses.
    const std::pair<const char *, int> kinds[] = {
        {"NUMREG", VarKind::Orden},       {"CUESTIONARIO", VarKind::NumOrd},
        {"PROVINCIA", VarKind::CatNom},
        {"EQUIP", VarKind::Multiple},     {"INGRESOS", VarKind::NumMet},
        {"EDAD_SP", VarKind::NumOrd},     {"MUNICIPIO", VarKind::Alfanumerica},
        {"FECHA_ENT", VarKind::Fecha},    {"HORA_INI", VarKind::Hora},
        {"CITA", VarKind::FechaHora},     {"FEC_GRAB", VarKind::FecGrab},
        {"P17", VarKind::Sinonimo},       {"ING_PC", VarKind::ExpAri},
        {"GRUPO_EDAD", VarKind::Virtual}, {"HORA_GRAB", VarKind::HorGrab},
        {"AYUDA", VarKind::CatNom},       {"MASCOTA", VarKind::CatNom},
    };
    // An unknown name aborts the test before VariableAt is called with -1.
    for (const auto &[name, kind] : kinds) {
        const int index = study.IndexOfVariable(QString::fromUtf8(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(study.VariableAt(index)->GetKind(), kind) << name;
    }

    // Marker texts such as "-", "+", "&" and the empty string come back verbatim. Amounts use a
    // decimal comma, as in "269,75" and "1976,67". Multiple answers are codes joined by ';'.
    ExpectCells(study, {
                           {0, "NUMREG", "1"},
                           {0, "MUNICIPIO", "Sabadell"},
                           {0, "FECHA_ENT", "04/03/2024"},
                           {0, "HORA_INI", "18:35:00"},
                           {0, "INGRESOS", "5930"},
                           {0, "GASTO_ALIM", "950"},
                           {1, "GASTO_ALIM", "269,75"},
                           {0, "ING_PC", "1976,67"},
                           {0, "P17", "59"},
                           {0, "EQUIP", "1;4;5;6;7"},
                           {0, "AYUDA", "2"},
                           {0, "MASCOTA", "1"},
                           {0, "OBSERV", "Vivienda de difícil acceso; sin ascensor"},
                           {0, "FEC_GRAB", "06/03/2024"},
                           {0, "HORA_GRAB", "13:05:00"},
                           {0, "GRUPO_EDAD", "2"},
                           {0, "TIPO_HOGAR", "3"},
                           {1, "HORAS_TRAB", "-"},
                           {2, "ANO_CONS", "+"},
                           {2, "FNAC_SP", "&"},
                           {2, "TIEMPO_DESPL", ""},
                           {198, "INGRESOS", "&"},
                           {198, "ING_PC", "&"},
                           {198, "TRAMO_ING", "2"},
                           {199, "INGRESOS", "+"},
                           {199, "NUMREG", "200"},
                       });

    // Yes/no questions are keyed as codes.
    for (const char *name : {"AYUDA", "MASCOTA"}) {
        // Both questions must hold exactly two codes, "Sí" keyed as 1 and "No" keyed as 2.
        const int yesNo = study.IndexOfVariable(QString::fromLatin1(name));
        ASSERT_EQ(study.VariableAt(yesNo)->CodeCount(), 2) << name;
        EXPECT_EQ(study.GetCodeName(yesNo, 0), QStringLiteral("Sí")) << name;
        EXPECT_EQ(study.VariableAt(yesNo)->GetCodeText(0), QStringLiteral("1")) << name;
        EXPECT_EQ(study.GetCodeName(yesNo, 1), QStringLiteral("No")) << name;
        EXPECT_EQ(study.VariableAt(yesNo)->GetCodeText(1), QStringLiteral("2")) << name;
    }

    const int province = study.IndexOfVariable(QStringLiteral("PROVINCIA"));
    EXPECT_EQ(study.GetCodeName(province, 5), QStringLiteral("Málaga"));
    const int age = study.IndexOfVariable(QStringLiteral("EDAD_SP"));
    EXPECT_EQ(study.VariableAt(age)->GetRangeName(1), QStringLiteral("Adultos"));
    EXPECT_EQ(study.VariableAt(age)->GetRangeText(1), QStringLiteral("30_64"));
    ASSERT_EQ(study.ControlCount(age), 1);
    EXPECT_EQ(study.GetControlMessage(age, 0),
              QStringLiteral("La edad de la persona de referencia debe estar entre 16 y 105 años"));
    EXPECT_FALSE(study.ControlIsWarning(age, 0));
    // A values text brings the control that refuses values outside it.
    for (const char *name : {"HABITAC", "SATISF_VIV"}) {
        const int rated = study.IndexOfVariable(QString::fromLatin1(name));
        ASSERT_EQ(study.ControlCount(rated), 1) << name;
        EXPECT_EQ(study.GetControlCondition(rated, 0),
                  QStringLiteral("NO (%1=(%2) O %1=& O %1=+)")
                      .arg(QLatin1String(name), study.VariableAt(rated)->GetValuesText()));
    }
    // The jump lives on SITLAB, while the matching filter, with the same target and condition,
    // lives on HORAS_TRAB, the question it skips.
    const int work = study.IndexOfVariable(QStringLiteral("SITLAB"));
    ASSERT_EQ(study.JumpCount(work), 1);
    EXPECT_EQ(study.GetJumpTarget(work, 0), QStringLiteral("INGRESOS"));
    EXPECT_EQ(study.GetJumpCondition(work, 0), QStringLiteral("SITLAB <> 1"));
    // Filters belong to the questions they skip, so that what they test is known on arrival.
    EXPECT_EQ(study.FilterCount(work), 0);
    const int hours = study.IndexOfVariable(QStringLiteral("HORAS_TRAB"));
    ASSERT_EQ(study.FilterCount(hours), 1);
    EXPECT_EQ(study.GetFilterTarget(hours, 0), QStringLiteral("INGRESOS"));
    EXPECT_EQ(study.GetFilterCondition(hours, 0), QStringLiteral("SITLAB <> 1"));
    EXPECT_EQ(study.BaseCount(), 3);
    EXPECT_EQ(study.GetBaseName(1), QStringLiteral("MAYORES_65"));
    EXPECT_EQ(study.GroupCount(), 7);
    EXPECT_EQ(study.GetGroupDescription(0), QStringLiteral("Identificación de la entrevista"));
    EXPECT_EQ(study.GetVariableGroup(age), 3);
    // The weight variable is stored as an index, so it is compared against the index of PESO
    // rather than against a name.
    EXPECT_EQ(study.Properties().WeightVariable, study.IndexOfVariable(QStringLiteral("PESO")));
    EXPECT_TRUE(study.Properties().Weighted);
    // Every expression line in the study must be runnable; an empty list is the pass condition.
    EXPECT_TRUE(study.UnrunnableExpressionLines().isEmpty());
}

// Each paper questionnaire has its number, the first variable whose name holds "CUEST" (the
// verification locates records by it): numbered in one run, a block for each interviewer.
TEST_F(Examples, EveryHouseholdQuestionnaireHasItsOwnNumberBeforeTheInterviewer)
{
    TEstudi study;
    ASSERT_TRUE(study.Open(Committed(Household), true, false));
    const int questionnaire = study.IndexOfVariable(QStringLiteral("CUESTIONARIO"));
    const int interviewer = study.IndexOfVariable(QStringLiteral("ENCUESTADOR"));
    ASSERT_GE(questionnaire, 0);
    // The questionnaire number must come before the interviewer, so a search from the start
    // reaches it first.
    ASSERT_LT(questionnaire, interviewer);
    // No earlier variable name may contain "CUEST", which makes CUESTIONARIO the first such name.
    for (int v = 0; v < questionnaire; ++v)
        EXPECT_FALSE(study.GetVariableName(v).contains(QStringLiteral("CUEST"))) << v;
    // Slot 0 is never used; numbers run from 1 to RecordCount. A value of -1 means no record has
    // carried that number yet, so a second hit reveals a duplicate.
    std::vector<int> records(study.RecordCount() + 1, -1); // by questionnaire number
    // Size 7 lets interviewer codes 1 to 6 index directly. A 0 means that interviewer has had no
    // record yet, so the first record of each block is not checked for continuity.
    std::vector<int> last(7, 0);                            // by interviewer: its last number
    for (int record = 0; record < study.RecordCount(); ++record) {
        bool ok = false;
        const int number = study.GetCellText(record, questionnaire).toInt(&ok);
        // The range check guards the indexing on the next lines against out-of-bounds access.
        ASSERT_TRUE(ok && number >= 1 && number <= study.RecordCount()) << record;
        EXPECT_EQ(records[std::size_t(number)], -1) << "questionnaire " << number << " twice";
        records[std::size_t(number)] = record;
        const int code = study.GetCellText(record, interviewer).toInt();
        ASSERT_TRUE(code >= 1 && code <= 6) << record;
        // Within one interviewer the numbers must rise by one per record. If interviewer 3 last
        // had 41, its next record must carry 42.
        if (last[std::size_t(code)] != 0)
            EXPECT_EQ(number, last[std::size_t(code)] + 1) << "record " << record;
        last[std::size_t(code)] = number;
    }
    // Questionnaire 1 must belong to interviewer 1, so the blocks start with that interviewer.
    EXPECT_EQ(study.GetCellText(records[1], interviewer), QStringLiteral("1"))
        << "the first interviewer's block starts at 1";
    // Record 1 must not hold number 2, which shows the numbering was not simply the keying order.
    EXPECT_NE(study.GetCellText(1, questionnaire), QStringLiteral("2"))
        << "the questionnaires are not numbered in the order they were keyed";
}

TEST_F(Examples, TheFoodSpendingWarningHoldsOnlyAgainstAnAmountOfIncome)
{
    TEstudi study;
    // Created before Open and kept alive through the loop, so every evaluation below runs while
    // this study is the current one.
    TCurrentStudyScope current(&study);
    ASSERT_TRUE(study.Open(Committed(Household), true, false));
    const int food = study.IndexOfVariable(QStringLiteral("GASTO_ALIM"));
    const int income = study.IndexOfVariable(QStringLiteral("INGRESOS"));
    ASSERT_EQ(study.ControlCount(food), 1);
    EXPECT_TRUE(study.ControlIsWarning(food, 0));
    const TControl *control = study.GetControl(food, 0);
    ASSERT_NE(control, nullptr);
    TEvaluador evaluator;
    int unknownIncomes = 0;
    int warnings = 0;
    for (int record = 0; record < study.RecordCount(); ++record) {
        study.SetCurrentRecord(record);
        bool holds = false;
        // The condition must evaluate for every record, including those whose cells hold marker
        // texts rather than amounts.
        ASSERT_TRUE(evaluator.EvaluateCodeCondition(control->Bytes(), holds, 2)) << record;
        const QString incomeText = study.GetCellText(record, income);
        double spent = 0;
        double earned = 0;
        // Both cell texts have to read as numbers for the warning to be possible.
        const bool amounts = vexaldrin::TryStrToFloat(study.GetCellText(record, food), spent) &&
                             vexaldrin::TryStrToFloat(incomeText, earned);
        if (incomeText == QLatin1String("+") || incomeText == QLatin1String("&"))
            ++unknownIncomes;
        // The warning must hold exactly when both amounts read and food exceeds income. Record 0,
        // with 950 spent against 5930 earned, must not warn.
        EXPECT_EQ(holds, amounts && spent > earned) << "record " << record << " income " << incomeText.toStdString();
        warnings += holds ? 1 : 0;
    }
    // Both counts must be positive, so the data really contains unknown incomes and real warnings
    // and the equality above is not passed vacuously.
    EXPECT_GT(unknownIncomes, 0);
    EXPECT_GT(warnings, 0);
}

TEST_F(Examples, SmallStudyHoldsItsFiveRecords)
{
    TEstudi study;
    ASSERT_TRUE(study.Open(Committed(Small), true, false));
    ASSERT_EQ(study.VariableCount(), 6);
    ASSERT_EQ(study.RecordCount(), 5);
    ExpectCells(study, {
                           {0, "SEXO", "2"},
                           {0, "EDAD", "34"},
                           {0, "NOMBRE", "María José Núñez"},
                           {0, "FECHA", "12/03/2024"},
                           {0, "AFICIONES", "1;3"},
                           {0, "SOCIO", "True"},
                           {1, "NOMBRE", "Íñigo Larrañaga"},
                           {1, "SOCIO", "False"},
                           {2, "EDAD", "+"},
                           {2, "AFICIONES", "&"},
                           {2, "SOCIO", "&"},
                           {3, "NOMBRE", ""},
                           {3, "AFICIONES", "2;4;5"},
                           {4, "SEXO", "&"},
                           {4, "FECHA", ""},
                           {4, "AFICIONES", "-"},
                           {4, "SOCIO", ""},
                       });
    // Variables are addressed here by position, so the order of the six variables in the file is
    // part of what is checked.
    EXPECT_EQ(study.GetCodeName(4, 2), QStringLiteral("Música"));
    EXPECT_EQ(study.VariableAt(5)->GetLabel(), QStringLiteral("¿Es socio del club?"));
}

TEST_F(Examples, SavedAndReopenedTheExamplesGiveTheSameBytes)
{
    // Each file is saved twice, first from the committed copy and then from that saved copy. Both
    // saves must equal the committed bytes, so nothing drifts across rounds.
    for (const QString &name : {Household, Small}) {
        const QByteArray committed = ReadAll(Committed(name));
        ASSERT_FALSE(committed.isEmpty()) << name.toStdString();
        TEstudi study;
        ASSERT_TRUE(study.Open(Committed(name), true, false));
        const QString saved = dir.filePath(name);
        ASSERT_TRUE(study.SaveToFile(saved, true));
        EXPECT_TRUE(ReadAll(saved) == committed) << name.toStdString();

        TEstudi reopened;
        ASSERT_TRUE(reopened.Open(saved, true, false));
        // The distinct name keeps the second save from overwriting the first one inside the same
        // directory.
        const QString again = dir.filePath(QStringLiteral("otra_") + name);
        ASSERT_TRUE(reopened.SaveToFile(again, true));
        EXPECT_TRUE(ReadAll(again) == committed) << name.toStdString();
    }
    // Checked once after both files: neither opening nor saving may raise any message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Examples, GeneratorStillWritesTheCommittedFiles)
{
    QProcess generator;
    // The generator is the executable named by a build definition, and it writes into the
    // temporary directory passed as its only argument.
    generator.start(QStringLiteral(VEXALDRIN_MAKE_EXAMPLES), {dir.path()});
    // The run is allowed up to 120 seconds; a hang or crash fails the test before any files are
    // compared.
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    // On a non-zero exit, the generator's error output is shown with the failure.
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const QString &name : {Household, Small}) {
        // A missing output file reads as empty, so this assertion catches a generator that skipped
        // a file.
        const QByteArray written = ReadAll(dir.filePath(name));
        ASSERT_FALSE(written.isEmpty()) << name.toStdString();
        // When this fails, the generator changed: run scripts/make-examples.sh and commit.
        EXPECT_TRUE(written == ReadAll(Committed(name))) << name.toStdString();
    }
}
