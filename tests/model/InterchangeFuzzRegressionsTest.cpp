// Inputs that once broke the questionnaire, XML or tab-separated readers, kept under
// interchange-fuzz-regressions/<reader> beside this file, and the readers' seed inputs. Each must
// be imported or refused cleanly, a refused file leaving the study as it was.

#include "model/study/Estudi.h"
#include "model/questionnaire/Questionnaire.h"
#include "model/support/BarPro.h"
#include "model/kinds/Variable.h"

#include "support/LanguageChoiceRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The model test folder, fixed at build time by VEXALDRIN_TESTS_DIR.
QString Here()
{
    return QStringLiteral(VEXALDRIN_TESTS_DIR "/model");
}

// Lists the reader's regression files first, then the seed files with this extension, each set
// sorted by name. A missing folder adds nothing, so with both folders absent the test loop checks
// nothing and passes.
std::vector<std::string> Inputs(const char *reader, const char *extension)
{
    std::vector<std::string> paths;
    const QString folder = Here() + QStringLiteral("/interchange-fuzz-regressions/") +
                           QString::fromLatin1(reader);
    for (const QString &entry : QDir(folder).entryList(QDir::Files, QDir::Name))
        paths.push_back((folder + QLatin1Char('/') + entry).toStdString());
    const QString seeds = Here() + QStringLiteral("/questionnaire-inputs");
    for (const QString &entry : QDir(seeds).entryList(
             {QStringLiteral("*.") + QString::fromLatin1(extension)}, QDir::Files, QDir::Name))
        paths.push_back((seeds + QLatin1Char('/') + entry).toStdString());
    return paths;
}

// One variable and one record, so a refused import shows up as the variable or record count still
// being one.
void MakeExistingStudy(TEstudi &study)
{
    study.AddVariable(QStringLiteral("PREVIA"), VarKind::CatNom);
    study.AppendRecord(true);
}

TEST(InterchangeFuzzRegressions, QuestionnaireInputsImportOrLeaveTheStudy)
{
    const vexaldrin::test::MessageBoxRecorder boxes;
    const vexaldrin::test::MemoRecorder memo;
    for (const std::string &path : Inputs("questionnaire", "que")) {
        TEstudi study;
        MakeExistingStudy(study);
        // Only a refusal is checked for the count; an accepted questionnaire may add variables.
        if (!study.ImportQuestionnaire(14, QString::fromStdString(path))) {
            EXPECT_EQ(study.VariableCount(), 1) << path;
        }
        // Checked after either outcome: no questionnaire is left behind by the import.
        EXPECT_EQ(Questionnaire(), nullptr);
    }
}

TEST(InterchangeFuzzRegressions, XmlInputsImportOrLeaveTheStudy)
{
    const vexaldrin::test::MessageBoxRecorder boxes;
    const vexaldrin::test::MemoRecorder memo;
    const vexaldrin::test::LanguageChoiceRecorder choice(1);
    for (const std::string &path : Inputs("xml", "xml")) {
        TEstudi study;
        MakeExistingStudy(study);
        if (!study.ImportXML(QString::fromStdString(path))) {
            EXPECT_EQ(study.VariableCount(), 1) << path;
        } else {
            // An accepted XML file must leave every record selected.
            EXPECT_EQ(study.SelectedCount(), study.RecordCount()) << path;
        }
        // Checked after success and refusal alike: TformBarPro's depth must be back at zero once
        // the import returns.
        EXPECT_EQ(TformBarPro::Depth(), 0);
    }
}

TEST(InterchangeFuzzRegressions, TextInputsImportOrAddNothing)
{
    const vexaldrin::test::MessageBoxRecorder boxes;
    const vexaldrin::test::MemoRecorder memo;
    for (const std::string &path : Inputs("text", "txt")) {
        TEstudi study;
        // One column of every listed kind, named V and the kind's number, so each imported field
        // meets every cell parser.
        for (const int kind : {VarKind::CatNom, VarKind::Multiple, VarKind::NumMet, VarKind::NumOrd,
                               VarKind::Alfanumerica, VarKind::Fecha, VarKind::Hora,
                               VarKind::FechaHora, VarKind::Booleana})
            study.AddVariable(QStringLiteral("V%1").arg(kind), kind);
        study.AppendRecord(true);
        // A refusal must leave the one appended record as the only record.
        if (!study.ImportText(QString::fromStdString(path), 15)) {
            EXPECT_EQ(study.RecordCount(), 1) << path;
        }
    }
}

} // namespace
