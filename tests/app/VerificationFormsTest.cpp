/*
 * Drives the verification forms directly over a study of two stored records. The grid form is
 * TformRegDat and the page form is TFormRegDatNuevo. Each open follows one order: a
 * TVerificationSession under a grid or page policy is opened, then a TVerificationFormSession is
 * built over it, then the form over that, and the difference dialog is given the form as owner.
 * Keys go wherever the keyboard focus is. Recorders catch message boxes and beeps, and a modal
 * answerer handles each dialog in the order it is expected. The last two tests start from the
 * menu-level RunGridVerification and RunVerification entry points instead.
 */
#include "app/EntryFormServices.h"
#include "app/FRCalLog.h"
#include "app/FRImageListBox.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/FRSelVarsVal.h"
#include "app/FRValEntDat.h"
#include "app/VerificationForms.h"
#include "app/entry/VerificationFormSession.h"
#include "app/entry/VerificationSession.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "support/MessageBoxRecorder.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::PressKey;
using vexaldrin::test::TypeKeys;
using vexaldrin::test::SoundRecorder;

namespace {

// Listed in the order SetUp adds the variables, so each name is that variable's index in the study
// and the grid row it appears on.
enum Var { NUM, SEXO, EDAD, MEDIOS };

const QString kDifferenceCaption = QStringLiteral("Verificar entrada de datos");

// Runs the event loop four times so that events queued by show, clicks and keys are handled before
// the next check.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// Types a value over the editor's text and presses Enter, every key at the keyboard focus.
void TypeAndEnter(const QString &text)
{
    // Selects the whole editor text, so the typed value replaces what was there instead of adding
    // to it.
    PressKey(Qt::Key_A, Qt::ControlModifier);
    TypeKeys(text);
    PressKey(Qt::Key_Return);
}

// Answers the difference dialog: keeps the recorded value or takes the typed one.
ModalDialogAnswerer::Action Choose(bool keepRecorded)
{
    // Asserts the modal is the difference dialog, then clicks radioGra to keep the recorded value
    // or radioVal to take the typed one, and finally Aceptar.
    return [keepRecorded](QWidget *modal) {
        auto *dialog = qobject_cast<TformValEntDat *>(modal);
        ASSERT_NE(dialog, nullptr);
        (keepRecorded ? dialog->radioGra : dialog->radioVal)->click();
        dialog->btnAceptar->click();
    };
}

// Two stored interviews: a questionnaire number, a coded answer, an age and a multiple response.
class VerificationForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Gives each variable the codes 1..codes with the labels C1..Cn. A count of 0 adds none.
        auto add = [&](const char *name, int kind, int codes) {
            const int index = study.AddVariable(QString::fromLatin1(name), kind);
            for (int code = 1; code <= codes; ++code)
                study.VariableAt(index)->AddCode(QStringLiteral("C%1").arg(code), QString::number(code));
        };
        add("NUM", VarKind::NumMet, 0);
        add("SEXO", VarKind::CatNom, 2);
        add("EDAD", VarKind::NumMet, 0);
        add("MEDIOS", VarKind::Multiple, 4);
        // Record 0 holds NUM 1, SEXO 1, EDAD 45 and MEDIOS "1;2". Record 1 holds NUM 2, SEXO 2,
        // EDAD 30 and MEDIOS "3".
        for (const auto &texts : {std::vector<QString>{"1", "1", "45", "1;2"},
                                  std::vector<QString>{"2", "2", "30", "3"}}) {
            const int record = study.AppendRecord(false);
            for (int v = 0; v < int(texts.size()); ++v)
                study.SetCellText(record, v, texts[std::size_t(v)]);
        }
        study.Properties().TipusGrav = 3;
        study.SetSelection(QString(), QString());
        // Cleared so a test can tell whether verification wrote anything into the study.
        study.SetModified(false);
    }

    // The form is built only after the session opens. If Open fails, the ASSERT returns from here
    // with no form.
    void OpenGrid()
    {
        session = std::make_unique<TVerificationSession>(TVerificationPolicy::GridForm(), services,
                                                         differences);
        ASSERT_TRUE(session->Open());
        formSession = std::make_unique<TVerificationFormSession>(*session, services);
        form = std::make_unique<TformRegDat>(nullptr, *formSession, 0);
        differences.SetOwner(form.get());
        form->show();
        Settle();
    }

    // chosen holds one flag per variable index. NUM is passed as the variable whose values the
    // locate panel, added after the form, searches for.
    void OpenPage(const std::vector<bool> &chosen)
    {
        session = std::make_unique<TVerificationSession>(TVerificationPolicy::PageForm(), services,
                                                         differences);
        ASSERT_TRUE(session->Open(chosen, NUM));
        formSession = std::make_unique<TVerificationFormSession>(*session, services);
        form = std::make_unique<TFormRegDatNuevo>(nullptr, *formSession, 0);
        differences.SetOwner(form.get());
        AddLocatePanel(*form, *session);
        form->show();
        Settle();
    }

    // Types a value over the editor's text and presses Enter, at the keyboard focus.
    void Key(const QString &text)
    {
        // Fails at once if focus has left the editor, so keys never land in another widget
        // unnoticed.
        ASSERT_EQ(QApplication::focusWidget(), form->memoDatos);
        TypeAndEnter(text);
    }

    QString CurrentName() const
    {
        // An empty name stands for a current variable index with no variable.
        const TVariable *v = study.VariableAt(session->CurrentVariable());
        return v ? v->GetName() : QString();
    }

    // Members are built in declaration order and destroyed in reverse: the form goes first, then
    // the form session and the session it refers to, and the study outlives them all.
    TEstudi study;
    TCurrentStudyScope current{&study};
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    TEntryFormServices services;
    // Built without an owner. OpenGrid and OpenPage set the form as owner once it exists.
    TDialogVerificationDifferences differences{nullptr, services};
    std::unique_ptr<TVerificationSession> session;
    std::unique_ptr<TVerificationFormSession> formSession;
    std::unique_ptr<TEntryFormBase> form;
};

TEST_F(VerificationForm, GridKeysAMatchingRecordWithoutADialogAndWritesNothing)
{
    ModalDialogAnswerer answerer;
    // With stored values shown, the grid gets a third column "Valor actual". The next test,
    // without this setting, has only two columns.
    study.Properties().VerifyShowStored = 1;
    OpenGrid();
    auto *grid = static_cast<TformRegDat *>(form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Verificar datos"));
    EXPECT_EQ(form->btnAceptar->text(), QStringLiteral("&Aceptar"));
    EXPECT_TRUE(form->btnNueReg->isHidden());
    EXPECT_TRUE(form->btnBorReg->isHidden());
    EXPECT_TRUE(form->btnCancelar->isHidden());
    EXPECT_EQ(grid->Model()->columnCount(), 3);
    EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Datos a validar"));
    EXPECT_EQ(grid->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Valor actual"));
    // Row EDAD, column 2 shows record 0's stored 45 before anything is typed.
    EXPECT_EQ(grid->Model()->index(EDAD, 2).data().toString(), QStringLiteral("45"));
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/2"));
    EXPECT_EQ(CurrentName(), QStringLiteral("NUM"));

    Key(QStringLiteral("1"));
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
    EXPECT_EQ(grid->Model()->index(NUM, 1).data().toString(), QStringLiteral("1"));
    Key(QStringLiteral("1"));
    Key(QStringLiteral("45"));
    // Matches the stored "1;2", so the whole record matches and the form moves on to record 2
    // without a dialog or a write.
    Key(QStringLiteral("1;2;")); // a list ends with its separator

    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/2"));
    EXPECT_EQ(CurrentName(), QStringLiteral("NUM"));
    // Column 1 holds typed values, and it is empty again for the record just reached.
    EXPECT_EQ(grid->Model()->index(EDAD, 1).data().toString(), QString()) << "the next record is unkeyed";
}

TEST_F(VerificationForm, GridDifferencesGoThroughTheDialogEitherWay)
{
    ModalDialogAnswerer answerer;
    OpenGrid();
    EXPECT_EQ(static_cast<TformRegDat *>(form.get())->Model()->columnCount(), 2);

    // Texts are compared as typed: "01" differs from "1".
    answerer.ExpectAndHandle(kDifferenceCaption, Choose(true));
    // Keeping the recorded value leaves "1" in the cell and the study unmodified, but the form
    // still moves on to SEXO.
    Key(QStringLiteral("01"));
    EXPECT_EQ(StudyCellText(0, NUM), QStringLiteral("1"));
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));

    Key(QStringLiteral("1"));
    answerer.ExpectAndHandle(kDifferenceCaption, Choose(false));
    // Record 0 holds 45. Taking the typed 46 writes it to the study and marks the study modified.
    Key(QStringLiteral("46"));
    EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("46"));
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(CurrentName(), QStringLiteral("MEDIOS"));
    EXPECT_TRUE(answerer.AllAnswered());
    // Three simple beeps and the message beep for each dialog, through the sound service.
    EXPECT_EQ(sounds.messageBeeps, 6);
    EXPECT_EQ(sounds.defaultBeeps, 2);

    // Leaving with Page Down writes only the keyed rows.
    PressKey(Qt::Key_PageDown);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/2"));
    EXPECT_EQ(StudyCellText(0, MEDIOS), QStringLiteral("1;2"));

    // Aceptar hides the form and closes the session.
    form->btnAceptar->click();
    Settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(session->IsOpen());
}

TEST_F(VerificationForm, PageShowsOnlyTheChosenVariablesAndCountsTheValuesTaken)
{
    ModalDialogAnswerer answerer;
    // Only SEXO and MEDIOS are chosen, so NUM and EDAD get hidden editors.
    OpenPage({false, true, false, true});
    auto *page = static_cast<TFormRegDatNuevo *>(form.get());
    // The page session adds a variable named Errores at index 4, after the four study variables.
    // Its name is compared without regard to case.
    const int errors = session->ErrorCountVariable();
    ASSERT_EQ(errors, 4);
    EXPECT_EQ(study.VariableAt(errors)->GetName().compare(QStringLiteral("Errores"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Verificación de datos"));
    EXPECT_EQ(form->btnAceptar->text(), QStringLiteral("&Cerrar"));
    EXPECT_EQ(form->btnCalTamGra, nullptr);
    EXPECT_EQ(page->FieldCount(), 4) << "the error count is no field";
    EXPECT_TRUE(page->EditBox(NUM)->isHidden());
    EXPECT_TRUE(page->EditBox(EDAD)->isHidden());
    EXPECT_FALSE(page->EditBox(SEXO)->isHidden());
    // MEDIOS sits one 22-pixel row under SEXO, since hidden EDAD takes no row.
    EXPECT_EQ(page->EditBox(MEDIOS)->y(), page->EditBox(SEXO)->y() + 22) << "no room for EDAD";
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
    // Up and Down step only between the shown fields.
    PressKey(Qt::Key_Down);
    EXPECT_EQ(CurrentName(), QStringLiteral("MEDIOS"));
    PressKey(Qt::Key_Up);
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));

    answerer.ExpectAndHandle(kDifferenceCaption, Choose(false));
    // Record 0 holds SEXO 1. Taking the typed 2 writes it and sets that record's Errores to 1.
    Key(QStringLiteral("2"));
    EXPECT_EQ(StudyCellText(0, SEXO), QStringLiteral("2"));
    EXPECT_EQ(StudyCellText(0, errors), QStringLiteral("1"));
    // A list typed in another order is the same list.
    Key(QStringLiteral("2;1;"));
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/2"));

    // Record 1 holds SEXO 2. Keeping it against the typed 1 leaves the cell as it was.
    answerer.ExpectAndHandle(kDifferenceCaption, Choose(true));
    Key(QStringLiteral("1"));
    EXPECT_EQ(StudyCellText(1, SEXO), QStringLiteral("2"));
    EXPECT_EQ(StudyCellText(1, errors), QString()) << "keeping the stored value counts nothing";
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(VerificationForm, PageLocatesARecordByTheSelectionVariable)
{
    // Starts out showing the NUM of record 1/2.
    OpenPage({false, true, false, true});
    auto *locate = form->findChild<QLineEdit *>(QStringLiteral("editVarLoc"));
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(locate->text(), QStringLiteral("1"));
    auto *next = form->findChild<QToolButton *>(QStringLiteral("botoValSeg"));
    auto *previous = form->findChild<QToolButton *>(QStringLiteral("botoValAnt"));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_FALSE(next->isHidden()) << "a numeric selection variable steps";
    next->click(); // 1 + 1 is the selected count: no step
    Settle();
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/2"));

    locate->setText(QStringLiteral("2"));
    // Return in the locate editor jumps to the record whose NUM is 2 and leaves that value shown.
    QTest::keyClick(locate, Qt::Key_Return);
    Settle();
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/2"));
    EXPECT_EQ(locate->text(), QStringLiteral("2"));
    previous->click();
    Settle();
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/2"));
    EXPECT_EQ(locate->text(), QStringLiteral("1"));

    // No record has NUM 7, so the form stays on record 1/2 with SEXO current.
    locate->setText(QStringLiteral("7"));
    form->findChild<QToolButton *>(QStringLiteral("botoLoc"))->click();
    Settle();
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/2")) << "no record holds 7";
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
}

TEST_F(VerificationForm, VerificarOpensTheGridFormOverTheConditionsRecords)
{
    // The grid form is still shown with this setting. The only box recorded is the notice that
    // standard grid verification with the grid will be used.
    study.Properties().TipusGrav = 1;
    ModalDialogAnswerer answerer;
    QString shownNumber;
    // The condition NUM = 2 picks the second record, which the grid then shows as 2/2.
    answerer.ExpectAndHandle(QStringLiteral("Condición de los registros a verificar"), [](QWidget *modal) {
        auto *calculator = qobject_cast<TformCalLog *>(modal);
        ASSERT_NE(calculator, nullptr);
        calculator->MemoExpLog->setPlainText(QStringLiteral("NUM = 2"));
        calculator->btnAceptar->click();
    });
    answerer.ExpectAndHandle(QStringLiteral("Verificar datos"), [&](QWidget *modal) {
        auto *grid = qobject_cast<TformRegDat *>(modal);
        ASSERT_NE(grid, nullptr);
        shownNumber = grid->panelNumReg->text();
        // These values match record 2 exactly (its list closed by its separator), so no difference
        // dialog opens and the study stays unmodified.
        for (const char *value : {"2", "2", "30", "3;"})
            TypeAndEnter(QString::fromLatin1(value));
        grid->btnAceptar->click();
    });
    RunGridVerification(nullptr, [] { ShowGridVerificationForm(nullptr); }, {});
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(shownNumber, QStringLiteral("2/2"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Debido al elevado número de variables existente,\r"
                                                "se utilizará la verificación estándar con rejilla."));
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(StudySelectedRecordCount(), 2);
}

TEST_F(VerificationForm, VerificarOpensThePageFormOverTheChosenVariables)
{
    ModalDialogAnswerer answerer;
    // Chooses only EDAD for verification and takes NUM from the combo as the selection variable.
    answerer.ExpectAndHandle(QStringLiteral("Selección de variables para validación de datos"), [](QWidget *modal) {
        auto *choice = qobject_cast<TFormSelVarsVal *>(modal);
        ASSERT_NE(choice, nullptr);
        choice->ListBoxVar->item(EDAD)->setSelected(true);
        choice->AddSelected();
        choice->cmbVarSel->setCurrentIndex(NUM);
        choice->btnAceptar->click();
    });
    answerer.ExpectAndHandle(QStringLiteral("Verificación de datos"), [&](QWidget *modal) {
        auto *page = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->windowTitle(), QStringLiteral("Verificación de datos"));
        // 45 matches record 0's EDAD, so no dialog opens and the page moves on to record 2/2.
        TypeAndEnter(QStringLiteral("45"));
        EXPECT_EQ(page->panelNumReg->text(), QStringLiteral("2/2"));
        page->btnAceptar->click();
    });
    RunVerification(nullptr, VerificationFormsOnScreen(), {});
    EXPECT_TRUE(answerer.AllAnswered());
    // The session appended Errores as variable 4. Record 0 matched, so its error count stays
    // empty.
    ASSERT_EQ(study.VariableCount(), 5);
    EXPECT_EQ(study.VariableAt(4)->GetName().compare(QStringLiteral("Errores"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(StudyCellText(0, 4), QString());
}

} // namespace
