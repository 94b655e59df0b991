/*
 * Drives the verification launchers directly, without the main window. RunGridVerification asks
 * for a condition in the calculator dialog, asking again while no record is selected; it then
 * calls its show callback, then its refresh callback. RunVerification chooses between the page
 * form, opened after the choice of variables, and the grid, which the variable count forces. A
 * ModalDialogAnswerer answers each modal dialog in the order the expectations were queued, and a
 * MessageBoxRecorder keeps the boxes shown.
 */
#include "app/VerificationLaunch.h"

#include "app/FRCalLog.h"
#include "app/FRImageListBox.h"
#include "app/FRSelVarsVal.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "ModalDialogAnswerer.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>


using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;

namespace {

// The caption is recorded before the click, because accepting closes the calculator. A failed
// ASSERT returns only from this helper.
void AcceptCondition(QWidget *modal, const QString &condition, QString *caption)
{
    auto *calculator = qobject_cast<TformCalLog *>(modal);
    ASSERT_NE(calculator, nullptr);
    *caption = calculator->windowTitle();
    calculator->MemoExpLog->setPlainText(condition);
    calculator->btnAceptar->click();
}

class Launch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One numeric variable A over three records holding 1, 2 and 3, so a condition on A gives
        // a known count.
        study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
        for (int value : {1, 2, 3}) {
            const int record = study.AppendRecord(false);
            study.SetCellText(record, 0, QString::number(value));
        }
    }

    // Declared before `current` so that the scope is built on an existing study and is destroyed
    // before it.
    TEstudi study;
    TCurrentStudyScope current{&study};
    MessageBoxRecorder boxes;
    ModalDialogAnswerer script;
};

const QString kConditionCaption = QStringLiteral("Condición de los registros a verificar");

TEST_F(Launch, GridAsksAgainUntilARecordIsSelectedAndSelectsAllAfterwards)
{
    QString caption;
    int shown = 0;
    int selectedWhileShown = -1;
    int selectedAfterwards = -1;
    // "A > 5" selects none of 1, 2, 3, which brings the "No hay registros a validar" box and asks
    // again. "A > 1" selects 2 and 3.
    script.ExpectAndHandle(kConditionCaption, [&](QWidget *modal) {
        AcceptCondition(modal, QStringLiteral("A > 5"), &caption);
    });
    script.ExpectAndHandle(kConditionCaption, [&](QWidget *modal) {
        AcceptCondition(modal, QStringLiteral("A > 1"), &caption);
    });
    RunGridVerification(
        nullptr,
        [&] {
            ++shown;
            selectedWhileShown = StudySelectedRecordCount();
        },
        [&] { selectedAfterwards = StudySelectedRecordCount(); });
    EXPECT_EQ(caption, QStringLiteral("Condición de los registros a verificar"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("No hay registros a validar"));
    // The form is shown once, with the two selected records. Afterwards the selection is widened
    // to all three.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(selectedWhileShown, 2);
    EXPECT_EQ(selectedAfterwards, 3);
}

TEST_F(Launch, ACancelledCalculatorShowsNoFormAndSelectsEveryRecord)
{
    // Starts from a selection of one record, to show that cancelling resets it to every record.
    study.SetSelection(QStringLiteral("A = 1"), QString());
    int shown = 0;
    int refreshed = 0;
    script.ExpectAndHandle(kConditionCaption,
                           [](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    // The refresh callback runs even though the cancelled calculator opened no form.
    RunGridVerification(nullptr, [&] { ++shown; }, [&] { ++refreshed; });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(StudySelectedRecordCount(), 3);
}

TEST_F(Launch, FiveHundredVariablesChooseVariablesAndMoreUseTheGrid)
{
    // Pads the study up to exactly PageVerificationMaxVariables. At that count RunVerification
    // still opens the choice of variables.
    while (study.VariableCount() < PageVerificationMaxVariables)
        study.AddVariable(QStringLiteral("V%1").arg(study.VariableCount()), VarKind::NumMet);
    TVerificationForms forms;
    int pageForms = 0;
    int gridForms = 0;
    forms.ShowPageForm = [&](QWidget *, int selectionVariable, const std::vector<bool> &chosen) {
        ++pageForms;
        EXPECT_EQ(selectionVariable, 0);
        EXPECT_TRUE(chosen.at(0));
    };
    forms.ShowGridForm = [&](QWidget *) { ++gridForms; };
    script.ExpectAndHandle(QStringLiteral("Selección de variables para validación de datos"), [](QWidget *modal) {
        auto *choice = qobject_cast<TFormSelVarsVal *>(modal);
        ASSERT_NE(choice, nullptr);
        choice->ListBoxVar->item(0)->setSelected(true);
        choice->AddSelected();
        // Index 0 of the selection combo gives the page form selectionVariable 0, with variable 0
        // among the chosen.
        choice->cmbVarSel->setCurrentIndex(0);
        choice->btnAceptar->click();
    });
    RunVerification(nullptr, forms, {});
    EXPECT_EQ(pageForms, 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // One variable more than the limit brings the warning box and then the condition for the grid.
    study.AddVariable(QStringLiteral("V500"), VarKind::NumMet);
    QString caption;
    script.ExpectAndHandle(kConditionCaption, [&](QWidget *modal) {
        AcceptCondition(modal, QStringLiteral("A > 0"), &caption);
    });
    RunVerification(nullptr, forms, {});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Al contener el estudio más de 500 variablesdeberá "
                                                "usar obligatoriamente la verificación de datos en "
                                                "formato de rejilla"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Zelvan Vexal-drin"));
    EXPECT_EQ(gridForms, 1);
    EXPECT_TRUE(script.AllAnswered());
}

} // namespace
