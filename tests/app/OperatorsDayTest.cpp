// An operator's day on the household example, played from the main window by keyboard alone:
// three interviews keyed in the page form and three in the grid form, the six verified in both
// verification styles, the study saved and opened again. The day is the script
// operators-day.txt, which play-operators-day.sh also plays on the real program.

#include "app/FRPrinc.h"
#include "app/QtMessageBoxes.h"
#include "ModalDialogAnswerer.h"
#include "OperatorsDay.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableDouble.h"
#include "platform/Conversions.h"
#include "support/MainWindowFixture.h"
#include "support/SoundRecorder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

const QString kExample = QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/household.kvt");
const QString kScript = QStringLiteral(VEXALDRIN_TESTS_DIR "/app/operators-day.txt");
constexpr int kExampleRecords = 200;
constexpr int kDayVariables = 500;

// When the records of the day are stored, for the recording date and time.
vexaldrin::TDateTime DayClock()
{
    return vexaldrin::EncodeDate(2024, 3, 21) + vexaldrin::EncodeTime(9, 30, 0, 0);
}

// The day's study: the household example with the names of its municipalities as the codes of
// MUNICIPIO (a text question with codes, which the grid form types in its combo), padded with
// logical variables, which have no row in any form, to 500 variables: "Verificar" takes the page
// style up to 500 variables and the grid style past them, and the page style's error count is
// the 501st. The verification forms show the stored values beside the typed ones. Written as
// household.kvt in the folder.
QString WriteDaysStudy(const QString &folder)
{
    TEstudi study;
    TCurrentStudyScope current(&study);
    EXPECT_TRUE(study.LoadFromFile(kExample, true, false)) << "the example cannot be read";
    const int municipio = study.IndexOfVariable(QStringLiteral("MUNICIPIO"));
    EXPECT_GE(municipio, 0);
    QStringList towns;
    for (int record = 0; record < study.RecordCount(); ++record) {
        const QString town = study.GetCellText(record, municipio);
        if (!town.isEmpty() && !towns.contains(town))
            towns << town;
    }
    towns.sort();
    for (const QString &town : towns)
        study.VariableAt(municipio)->AddCode(town, QLatin1Char('"') + town + QLatin1Char('"'));
    while (study.VariableCount() < kDayVariables)
        study.AddVariable(QStringLiteral("RELLENO%1").arg(study.VariableCount(), 3, 10, QLatin1Char('0')),
                          VarKind::Booleana);
    study.Properties().VerifyShowStored = 1;
    const QString path = QDir(folder).filePath(QStringLiteral("household.kvt"));
    EXPECT_TRUE(study.SaveToFile(path, true));
    return path;
}

// What the six records of the day hold at its end, variable by variable (records 201 to 206).
// The recording date and time are the day's clock in the test; on the real program they are
// whatever the clock said and are only required to be there.
const QMap<QString, QStringList> &DayCells()
{
    static const QMap<QString, QStringList> cells = {
        {"NUMREG", {"201", "202", "203", "204", "205", "206"}},
        {"CUESTIONARIO", {"201", "202", "203", "204", "205", "206"}},
        {"ENCUESTADOR", {"3", "1", "4", "5", "6", "2"}},
        {"FECHA_ENT", {"12/03/2024", "13/03/2024", "14/03/2024", "18/03/2024", "19/03/2024", "20/03/2024"}},
        {"HORA_INI", {"10:30:00", "17:05:00", "09:15:00", "11:00:00", "16:45:00", "13:20:00"}},
        {"PROVINCIA", {"1", "2", "10", "1", "2", "7"}},
        {"MUNICIPIO", {"Getafe", "Vic", "Valladolid", "Madrid", "Sabadell", "Betanzos"}},
        {"TAMHAB", {"5", "4", "6", "6", "5", "2"}},
        {"TIPO_VIV", {"1", "2", "1", "1", "3", "2"}},
        {"REGIMEN", {"2", "1", "3", "3", "2", "1"}},
        {"SUPERFICIE", {"85", "120", "64", "55", "95", "70"}},
        {"HABITAC", {"4", "5", "3", "2", "4", "3"}},
        {"ANO_CONS", {"1998", "+", "1975", "2010", "1988", "1960"}},
        {"NMIEMB", {"3", "1", "4", "2", "5", "1"}},
        {"NMENORES", {"1", "-", "2", "0", "3", "-"}},
        {"SEXO_SP", {"2", "1", "2", "1", "2", "2"}},
        {"EDAD_SP", {"45", "72", "38", "29", "44", "88"}},
        {"P17", {"45", "72", "38", "29", "44", "88"}},
        {"FNAC_SP", {"03/05/1978", "&", "21/07/1985", "02/02/1995", "11/11/1979", "10/01/1936"}},
        {"ESTCIV", {"2", "5", "3", "1", "2", "5"}},
        {"ESTUDIOS", {"6", "2", "5", "6", "4", "1"}},
        {"SITLAB", {"1", "3", "1", "1", "2", "3"}},
        {"HORAS_TRAB", {"84", "-", "40", "38", "-", "-"}},
        {"MEDIO_TRANS", {"5", "-", "3", "4", "-", "-"}},
        {"TIEMPO_DESPL", {"-", "-", "25", "30", "-", "-"}},
        {"INGRESOS", {"2400", "+", "1800", "2100", "&", "900"}},
        {"TRAMO_ING", {"-", "1", "-", "-", "&", "-"}},
        {"GASTO_ALIM", {"350,5", "280", "450", "400", "520", "300"}},
        {"AYUDA", {"2", "1", "2", "2", "1", "1"}},
        {"EQUIP", {"1;3", "1;3;5", "1;2;3;5;6;7", "1;3;5;7", "1;2;3;4;5;6;7;8;9", "1;3;5"}},
        {"VEHIC", {"1", "4", "1;3", "2", "1;2", "4"}},
        {"MASCOTA", {"1", "2", "1", "2", "1", "2"}},
        {"SATISF_VIV", {"8", "9", "7", "6", "5", "10"}},
        {"SATISF_BARRIO", {"2", "1", "3", "2", "4", "1"}},
        {"PROBLEMAS", {"1;4", "", "2", "1", "1;2;3", ""}},
        {"TELEFONO", {"612 345 678", "&", "699 001 002", "655 443 322", "", "981 000 111"}},
        // A date and time shows its date; Enter on an empty one takes its enter value, "&".
        {"CITA", {"20/03/2024", "&", "22/03/2024", "&", "25/03/2024", "&"}},
        {"OBSERV", {"Llamar por la tarde", "", "", "", "", "Vive sola"}},
        {"PESO", {"1,2", "0,85", "1", "1,1", "1,3", "2"}},
        {"ERRORES", {"", "1", "", "", "", ""}},
        {"ING_PC", {"800", "&", "450", "1050", "&", "900"}},
        {"GRUPO_EDAD", {"2", "3", "2", "1", "2", "3"}},
        {"TIPO_HOGAR", {"3", "1", "3", "2", "3", "1"}},
    };
    return cells;
}

// Checks every cell of the six records of the day, the padding included, in a study read back
// from its file. exactStamps: the recording date and time are the day's clock.
void CheckTheDay(const TEstudi &study, bool exactStamps)
{
    ASSERT_EQ(study.RecordCount(), kExampleRecords + 6);
    ASSERT_EQ(study.VariableCount(), kDayVariables + 1) << "the page style's error count";
    const QString stampDate = vexaldrin::FormatDateTime(QStringLiteral("dd/mm/yyyy"), DayClock());
    // The appointments keep their time of day.
    const auto *cita = dynamic_cast<const TVariableDouble *>(
        study.VariableAt(study.IndexOfVariable(QStringLiteral("CITA"))));
    ASSERT_NE(cita, nullptr);
    const struct
    {
        int day, hour, minute;
    } appointments[] = {{20, 18, 0}, {22, 10, 0}, {25, 12, 30}};
    for (int i = 0; i < 3; ++i) {
        const vexaldrin::TDateTime expected = vexaldrin::EncodeDate(2024, 3, appointments[i].day) +
                                              vexaldrin::EncodeTime(appointments[i].hour, appointments[i].minute, 0, 0);
        EXPECT_NEAR(cita->GetValue(kExampleRecords + 2 * i), expected, 1e-6)
            << "CITA of record " << kExampleRecords + 2 * i + 1;
    }
    for (int v = 0; v < study.VariableCount(); ++v) {
        const QString name = study.GetVariableName(v);
        for (int day = 0; day < 6; ++day) {
            const int record = kExampleRecords + day;
            const QString cell = study.GetCellText(record, v);
            const std::string where =
                name.toStdString() + " of record " + std::to_string(record + 1);
            if (DayCells().contains(name.toUpper())) {
                EXPECT_EQ(cell, DayCells().value(name.toUpper()).at(day)) << where;
            } else if (name == QLatin1String("FEC_GRAB")) {
                if (exactStamps)
                    EXPECT_EQ(cell, stampDate) << where;
                else
                    EXPECT_FALSE(cell.isEmpty()) << where;
            } else if (name == QLatin1String("HORA_GRAB")) {
                if (exactStamps)
                    EXPECT_EQ(cell, QStringLiteral("09:30:00")) << where;
                else
                    EXPECT_FALSE(cell.isEmpty()) << where;
            } else if (name.startsWith(QLatin1String("RELLENO"))) {
                EXPECT_EQ(cell, QString()) << where;
            } else {
                ADD_FAILURE() << where << " holds \"" << cell.toStdString() << "\": not checked";
            }
        }
    }
}

class OperatorsDay : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        StartWithEmptyStudy();
    }

    QtMessageBoxService m_boxes;
    vexaldrin::ScopedMessageBoxService m_boxesInstalled{&m_boxes};
    QTemporaryDir m_data;
    SoundRecorder m_sounds;
    TScopedRecordingClock m_clock{[] { return DayClock(); }};
};

TEST_F(OperatorsDay, KeysVerifiesAndSavesSixHouseholdRecordsFromTheMainWindow)
{
    QString error;
    const std::vector<DayStep> day = ReadDayScript(kScript, &error);
    ASSERT_FALSE(day.empty()) << error.toStdString();
    const QString file = WriteDaysStudy(m_data.path());
    TFormPrinc &window = Start({file});
    ASSERT_EQ(StudyRecordCount(), kExampleRecords);

    {
        ModalDialogAnswerer answerer;
        DayPlayer(answerer).Play(day);
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // The day ended with the study saved and opened again from the recent files: the study
    // is the file's, whose recording type is the one it was opened with, not the one chosen in
    // "Opciones" during the day.
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - household.kvt"));
    EXPECT_FALSE(StudyModified());
    EXPECT_EQ(CurrentStudy()->Properties().TipusGrav, 0);
    CheckTheDay(*CurrentStudy(), true);
    TEstudi saved;
    TCurrentStudyScope current(&saved);
    ASSERT_TRUE(saved.LoadFromFile(file, true, false));
    CheckTheDay(saved, true);
}

// The same day played on the real program (play-operators-day.sh): the study it starts from,
// written into $VEXALDRIN_DAY_DIR, and the check of the file it saved, $VEXALDRIN_DAY_FILE.
TEST(OperatorsDayFiles, WriteTheDaysStudy)
{
    const QString folder = qEnvironmentVariable("VEXALDRIN_DAY_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "for play-operators-day.sh";
    WriteDaysStudy(folder);
}

TEST(OperatorsDayFiles, TheSavedFileHoldsTheDay)
{
    const QString file = qEnvironmentVariable("VEXALDRIN_DAY_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "for play-operators-day.sh";
    TEstudi saved;
    TCurrentStudyScope current(&saved);
    ASSERT_TRUE(saved.LoadFromFile(file, true, false));
    CheckTheDay(saved, false);
}

} // namespace
