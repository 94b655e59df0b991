// The verification forms as an operator meets them: opened from the main window, every key
// typed into whatever has the keyboard focus, boxes answered by key.

#include "app/EntryForm.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/QtMessageBoxes.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "support/MainWindowFixture.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

// Each value is the column of the variable WriteStudy adds in that order (NUMCUEST 0, SEXO 1, EDAD
// 2). The same numbers index the grid's rows and the record cells that StudyCellText reads.
enum Var { NUMCUEST, SEXO, EDAD };

// The answerer matches each modal window by one of these captions, so they must equal the titles
// the forms set.
const QString kGridCaption = QStringLiteral("Verificar datos");
const QString kPageCaption = QStringLiteral("Verificación de datos");
const QString kChoiceCaption = QStringLiteral("Selección de variables para validación de datos");
const QString kConditionCaption = QStringLiteral("Condición de los registros a verificar");
const QString kDifferenceCaption = QStringLiteral("Verificar entrada de datos");
// The ampersand makes A the mnemonic, so Alt+A presses this button. The string is passed both as
// the box's expected button text and as the button answered.
const QString kAccept = QStringLiteral("&Aceptar");

// Two stored interviews: the questionnaire number (which the choice of variables preselects as
// the selection variable), a coded sex and an age that a control holds below 100. Logical
// variables, which have no row in the forms, pad the study to `variables`: more than 500 make
// "Verificar" take the grid style.
class VerificationByKeyboard : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, because StartWithEmptyStudy relies on what it
        // prepares.
        MainWindowFixture::SetUp();
        StartWithEmptyStudy();
    }

    // Declared before m_boxesInstalled, so it is built before the scope takes its address and is
    // destroyed after that scope ends.
    QtMessageBoxService m_boxes;
    vexaldrin::ScopedMessageBoxService m_boxesInstalled{&m_boxes};

    QString WriteStudy(int variables)
    {
        // The study is built in a local object that is current only until this function returns.
        // The file written here is what Start opens in the main window.
        TEstudi study;
        TCurrentStudyScope current(&study);
        study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
        study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        study.VariableAt(SEXO)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
        study.VariableAt(SEXO)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
        study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        // EDAD's control refuses a value over 99 with the box "Edad imposible", which the grid
        // test meets when it keys 120.
        EXPECT_TRUE(study.AddControl(EDAD, QStringLiteral("EDAD > 99"),
                                     QStringLiteral("Edad imposible"), false, true));
        // Pads with logical variables named from the running count (L3, L4, …). For variables =
        // 501 that adds 498 of them.
        while (study.VariableCount() < variables)
            study.AddVariable(QStringLiteral("L%1").arg(study.VariableCount()), VarKind::Booleana);
        // Record 0 stores NUMCUEST 1, SEXO 1, EDAD 45 and record 1 stores 2, 2, 30. A keyed value
        // that differs from these opens the difference dialog.
        for (const auto &texts : {QStringList{"1", "1", "45"}, QStringList{"2", "2", "30"}}) {
            const int record = study.AppendRecord(false);
            for (int v = 0; v < texts.size(); ++v)
                study.SetCellText(record, v, texts.at(v));
        }
        study.Properties().TipusGrav = 3;
        study.Properties().VerifyShowStored = 1;
        const QString path = m_data.filePath(QStringLiteral("verificar.kvt"));
        // EXPECT rather than ASSERT, so the path is still returned and the failure shows when the
        // study fails to open.
        EXPECT_TRUE(study.SaveToFile(path, true));
        return path;
    }

    // "Verificar" on a study of more than 500 variables: its message, then the condition.
    void ExpectGridVerificationOpening(ModalDialogAnswerer &answerer)
    {
        // Answering this box by Return shows the box takes keys. The expected text is compared
        // exactly as the application words it.
        ExpectBoxAnsweredByKey(answerer, kApplicationTitle,
                               QStringLiteral("Al contener el estudio más de 500 variablesdeberá usar "
                                              "obligatoriamente la verificación de datos en formato "
                                              "de rejilla"),
                               kAccept, Qt::Key_Return, kAccept);
        // "NUMCUEST > 0" selects both stored records, since their questionnaire numbers are 1 and
        // 2.
        answerer.ExpectAndHandle(kConditionCaption, [](QWidget *) {
            TypeKeys(QStringLiteral("NUMCUEST > 0"));
            PressKey(Qt::Key_A, Qt::AltModifier);
        });
    }

    // "Verificar" on a smaller study: every variable chosen, NUMCUEST locates the records.
    void ExpectPageVerificationOpening(ModalDialogAnswerer &answerer)
    {
        // Queued before Verify because the choice dialog is modal: Verify only returns once every
        // dialog it opens has been answered.
        answerer.ExpectAndHandle(kChoiceCaption, [](QWidget *) {
            PressKey(Qt::Key_A, Qt::ControlModifier); // every variable of the list
            PressKey(Qt::Key_Tab);                    // "Añadir selección"
            PressKey(Qt::Key_Space);
            PressKey(Qt::Key_A, Qt::AltModifier);
        });
    }

    // Without takeVerification, Return takes the focused default answer. The page test shows that
    // this keeps the recorded value: EDAD stays 45 after 44 is keyed.
    void ExpectDifference(ModalDialogAnswerer &answerer, bool takeVerification)
    {
        answerer.ExpectAndHandle(kDifferenceCaption, [takeVerification](QWidget *) {
            if (takeVerification)
                PressKey(Qt::Key_Right); // "Valor de verificación", beside the recorded one
            PressKey(Qt::Key_Return);
        });
    }

    void Verify()
    {
        // Ctrl+V is the main window's "Verificar" shortcut. The answerer's expectations must be
        // queued before this call.
        PressKey(Qt::Key_V, Qt::ControlModifier);
    }

    // The widget with keyboard focus, whichever window holds it. The tests compare it with the
    // form's editor.
    static QWidget *Focus() { return QApplication::focusWidget(); }

    // A box of verification waits for keys pressed after it shows: the undefined code's box and
    // the difference dialog drop what was typed before they showed, and a letter never answers
    // them.
    void KeyThroughBoxesWithKeysTypedAhead(bool page)
    {
        // Page style gets 3 variables and opens the choice of variables; grid style gets 501 and
        // is forced into the grid after the warning box.
        Start({WriteStudy(page ? 3 : 501)});
        ModalDialogAnswerer answerer;
        if (page)
            ExpectPageVerificationOpening(answerer);
        else
            ExpectGridVerificationOpening(answerer);
        // The form's caption differs by style. So does the closing key at the end: Alt+C for the
        // page's "&Cerrar", Alt+A for the grid's "&Aceptar".
        answerer.ExpectAndHandle(page ? kPageCaption : kGridCaption, [&](QWidget *modal) {
            auto *form = dynamic_cast<TEntryFormBase *>(modal);
            ASSERT_NE(form, nullptr);
            // "1" equals record 0's stored NUMCUEST, so Enter moves to SEXO without a difference
            // dialog.
            TypeKeys(QStringLiteral("1"));
            PressKey(Qt::Key_Return);
            // "7" is no code of SEXO; "Ana" and its Enter are typed before the box shows.
            int warnings = m_sounds.messageBeeps;
            // Queued before the keys are typed ahead, because the box of the undefined code is
            // modal and is shown while those keys are still being handled.
            answerer.ExpectAndHandle(
                page ? QStringLiteral("Introducir datos") : kGridCaption, [&](QWidget *box) {
                    // "7" and its Enter are handled before the box shows. The four keys of "Ana\r"
                    // are queued before it shows and each is dropped with a beep, hence 4.
                    EXPECT_EQ(m_sounds.messageBeeps - warnings, 4)
                        << "one warning for each key dropped";
                    // A QPointer becomes null if the widget is deleted. The check therefore fails
                    // both when the letter closed the box and when it destroyed it.
                    const QPointer<QWidget> shown(box);
                    PressKey(Qt::Key_A); // "&Aceptar" is not pressed by its letter alone
                    ASSERT_TRUE(shown && shown->isVisible());
                    PressKey(Qt::Key_Return);
                });
            // The keys are queued rather than delivered one by one, so they are waiting before the
            // box exists.
            TypeAhead(QStringLiteral("7\rAna\r"));
            Settle();
            EXPECT_TRUE(answerer.AllAnswered());
            EXPECT_EQ(Focus(), form->memoDatos);
            // The refused "7" stays in the editor, so one Backspace clears it before "1" is keyed.
            EXPECT_EQ(form->memoDatos->text(), QStringLiteral("7"));
            PressKey(Qt::Key_Backspace);
            TypeKeys(QStringLiteral("1"));
            PressKey(Qt::Key_Return);

            // EDAD differs: the next record's "2" and its Enter are typed while the dialog is
            // being made.
            answerer.ExpectAndHandle(kDifferenceCaption, [&](QWidget *dialog) {
                // Counted from the reset made in the beep hook, so only the two typed-ahead keys,
                // "2" and Enter, count.
                EXPECT_EQ(m_sounds.messageBeeps - warnings, 2) << "one warning for each key dropped";
                const QPointer<QWidget> shown(dialog);
                PressKey(Qt::Key_V);
                ASSERT_TRUE(shown && shown->isVisible());
                PressKey(Qt::Key_Right); // "Valor de verificación"
                PressKey(Qt::Key_Return);
            });
            // Runs at the default beep that precedes the difference dialog. It restarts the count
            // there and queues the next record's keys while the dialog is being made.
            m_sounds.atNextDefaultBeep = [&] {
                warnings = m_sounds.messageBeeps;
                TypeAhead(QStringLiteral("2\r"));
            };
            // 44 differs from the stored 45, so Enter brings up the difference dialog handled
            // above.
            TypeKeys(QStringLiteral("44"));
            PressKey(Qt::Key_Return);
            EXPECT_TRUE(answerer.AllAnswered());
            EXPECT_EQ(Focus(), form->memoDatos);
            // The editor is empty because the typed-ahead "2" was dropped rather than typed into
            // the next field.
            EXPECT_EQ(form->memoDatos->text(), QString());
            PressKey(page ? Qt::Key_C : Qt::Key_A, Qt::AltModifier);
        });
        Verify();
        EXPECT_TRUE(answerer.AllAnswered());
        // The verification value taken by Right and Return replaced the stored 45.
        EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("44"));
        // Record 1's questionnaire number is unchanged: the dropped "2\r" was never keyed into it.
        EXPECT_EQ(StudyCellText(1, NUMCUEST), QStringLiteral("2"));
    }

    // Temporary directory holding the saved study file; it goes away with the fixture.
    QTemporaryDir m_data;
    // Counts the message beeps and the default beeps. The typed-ahead test also hooks the next
    // default beep through it.
    SoundRecorder m_sounds;
};

TEST_F(VerificationByKeyboard, GridVerificationOpensInTheFirstRowsEditorAndGetsItBackAfterEachBox)
{
    Start({WriteStudy(501)});
    ModalDialogAnswerer answerer;
    ExpectGridVerificationOpening(answerer);
    answerer.ExpectAndHandle(kGridCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TformRegDat *>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Focus(), form->memoDatos) << "the form opens with the caret in the editor";
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);
        // Enter on an accepted value moves the grid's current row to the next variable, here SEXO
        // at row 1.
        EXPECT_EQ(form->gridDatos->currentIndex().row(), int(SEXO));

        // A refused value: the box, then the editor has the keys again.
        ExpectBoxAnsweredByKey(answerer, QStringLiteral("Introducir datos"),
                               QStringLiteral("La entrada de datos \"x\" de la variable\n\"SEXO\" de "
                                              "tipo Categoría/Nominal es incorrecta"),
                               kAccept, Qt::Key_Return, kAccept);
        TypeKeys(QStringLiteral("x"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Focus(), form->memoDatos);
        // A single Backspace removes the refused "x" that the editor kept.
        PressKey(Qt::Key_Backspace);
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);

        // The difference dialog and then a control that refuses: the editor has the keys again
        // after each.
        ExpectDifference(answerer, true);
        ExpectBoxAnsweredByKey(answerer, QStringLiteral("Controles de variable"),
                               QStringLiteral("Edad imposible"), kAccept, Qt::Key_Return, kAccept);
        TypeKeys(QStringLiteral("120"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Focus(), form->memoDatos);
        EXPECT_EQ(form->memoDatos->text(), QStringLiteral("120"));
        // "&Aceptar" takes the value through the control again: refused again, the form stays.
        ExpectBoxAnsweredByKey(answerer, QStringLiteral("Controles de variable"),
                               QStringLiteral("Edad imposible"), kAccept, Qt::Key_Return, kAccept);
        // Accepting runs the control again but asks no difference again, because the value was
        // already taken.
        PressKey(Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Focus(), form->memoDatos);
        EXPECT_EQ(form->memoDatos->text(), QStringLiteral("120"));
        // Up leaves the row without accepting; then the form closes.
        PressKey(Qt::Key_Up);
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    // The cell ends as 120: the verification value taken in the difference dialog stays, though
    // the control refused it afterwards.
    EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("120"));
}

TEST_F(VerificationByKeyboard, PageVerificationOpensInTheFirstFieldsEditorAndGetsItBackAfterEachBox)
{
    Start({WriteStudy(3)});
    ModalDialogAnswerer answerer;
    ExpectPageVerificationOpening(answerer);
    answerer.ExpectAndHandle(kPageCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Focus(), form->memoDatos) << "the form opens with the caret in the editor";
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);
        ExpectBoxAnsweredByKey(answerer, QStringLiteral("Introducir datos"),
                               QStringLiteral("El código \"7\" de la variable\n\"SEXO \" de tipo "
                                              "Categoría/Nominal no está definido"),
                               kAccept, Qt::Key_Return, kAccept);
        TypeKeys(QStringLiteral("7"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Focus(), form->memoDatos);
        PressKey(Qt::Key_Backspace);
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);
        // With false, Return keeps the recorded 45 instead of the keyed 44, as the final check on
        // EDAD confirms.
        ExpectDifference(answerer, false);
        TypeKeys(QStringLiteral("44"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Focus(), form->memoDatos);
        // Accepting EDAD, the last field with a row, moves on to the second of the two selected
        // records.
        EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/2"));
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("45"));
}

TEST_F(VerificationByKeyboard, AClickOnAnotherGridRowMovesTheEditorAndTheKeysThere)
{
    Start({WriteStudy(501)});
    ModalDialogAnswerer answerer;
    ExpectGridVerificationOpening(answerer);
    answerer.ExpectAndHandle(kGridCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TformRegDat *>(modal);
        ASSERT_NE(form, nullptr);
        QTableView *grid = form->gridDatos;
        // Clicks EDAD's value cell first and then SEXO's name cell. Either click must move the
        // editor to the value column of that row.
        for (const int column : {1, 0}) {
            const int row = column == 1 ? EDAD : SEXO;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid->visualRect(grid->model()->index(row, column)).center());
            Settle();
            EXPECT_EQ(Focus(), form->memoDatos);
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            // Only the top is compared: the editor lies in the clicked row, in the value cell of
            // column 1.
            EXPECT_EQ(form->memoDatos->mapTo(grid->viewport(), QPoint(0, 0)).y(), cell.top());
        }
        // Down leaves SEXO unaccepted, which is why SEXO still holds its stored 1 at the end.
        PressKey(Qt::Key_Down); // from SEXO to EDAD
        ExpectDifference(answerer, true);
        // 46 differs from the stored 45, so the difference dialog queued just before is met and
        // takes 46.
        TypeKeys(QStringLiteral("46"));
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("46"));
    EXPECT_EQ(StudyCellText(0, SEXO), QStringLiteral("1"));
}

// The grid shows the names from its left edge, and the editor and the code-list button lie over
// the row's value cell: the editor over all but its right end, the button square at that end.
void ExpectEditorOverValueCell(TformRegDat &form, int row)
{
    QTableView *grid = form.gridDatos;
    EXPECT_EQ(grid->columnViewportPosition(0), 0) << "the names are in sight";
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    // The value cell starts where the name column ends, because the names column sits at the
    // viewport's left edge.
    EXPECT_EQ(cell.left(), grid->columnWidth(0));
    const int left = cell.left();
    const int top = cell.top();
    const int width = cell.width();
    const int height = cell.height();
    // Both rectangles are mapped into the grid viewport's coordinates so they compare with
    // visualRect.
    const QRect editor(form.memoDatos->mapTo(grid->viewport(), QPoint(0, 0)), form.memoDatos->size());
    const QRect button(form.btnLisCod->mapTo(grid->viewport(), QPoint(0, 0)), form.btnLisCod->size());
    EXPECT_TRUE(form.memoDatos->isVisible());
    // With a cell at left 100, top 0, width 200 and height 20, the editor is (100, 0, 180, 20) and
    // the button is (280, 0, 20, 20), a square at the cell's right end.
    EXPECT_EQ(editor, QRect(left, top, width - height, height));
    EXPECT_EQ(button, QRect(left + width - height, top, height, height));
}

TEST_F(VerificationByKeyboard, GridVerificationOpensWithTheEditorOverTheFirstRowsValueCell)
{
    Start({WriteStudy(501)});
    ModalDialogAnswerer answerer;
    ExpectGridVerificationOpening(answerer);
    answerer.ExpectAndHandle(kGridCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TformRegDat *>(modal);
        ASSERT_NE(form, nullptr);
        // Column 1 holds the value being verified; column 0 holds the names.
        EXPECT_EQ(form->gridDatos->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("Datos a validar"));
        ExpectEditorOverValueCell(*form, 0);
        // Keyed there, the value goes to the first variable.
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);
        // After Enter, the editor follows to row 1, SEXO, laid out over that row's cell in the
        // same way.
        ExpectEditorOverValueCell(*form, 1);
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(VerificationByKeyboard, AClickOnAnotherPageFieldMovesTheEditorAndTheKeysThere)
{
    Start({WriteStudy(3)});
    ModalDialogAnswerer answerer;
    ExpectPageVerificationOpening(answerer);
    answerer.ExpectAndHandle(kPageCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(form, nullptr);
        // Clicking EDAD's box skips SEXO without accepting it, and the editor moves onto that box.
        QTest::mouseClick(form->EditBox(EDAD), Qt::LeftButton);
        Settle();
        EXPECT_EQ(Focus(), form->memoDatos);
        // The editor sits 3 pixels below the top of the field's box.
        EXPECT_EQ(form->memoDatos->geometry().top(), form->EditBox(EDAD)->geometry().top() + 3);
        ExpectDifference(answerer, true);
        TypeKeys(QStringLiteral("46"));
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("46"));
}

TEST_F(VerificationByKeyboard, TheDifferenceDialogAppearsAfterItsThreeBeepsAndTheMessageBeep)
{
    Start({WriteStudy(3)});
    ModalDialogAnswerer answerer;
    ExpectPageVerificationOpening(answerer);
    int simpleBeepsWhenShown = -1;
    int messageBeepsWhenShown = -1;
    answerer.ExpectAndHandle(kPageCaption, [&](QWidget *) {
        answerer.ExpectAndHandle(kDifferenceCaption, [&](QWidget *) {
            // Read at the moment the dialog shows, so they cover only the sounds made before it.
            simpleBeepsWhenShown = m_sounds.messageBeeps;
            messageBeepsWhenShown = m_sounds.defaultBeeps;
            PressKey(Qt::Key_Return);
        });
        // 3 differs from NUMCUEST's stored 1 in record 0, which brings up the difference dialog.
        TypeKeys(QStringLiteral("3"));
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    // The simple beep is the message beep of the sound service; the message beep its default one.
    EXPECT_EQ(simpleBeepsWhenShown, 3);
    EXPECT_EQ(messageBeepsWhenShown, 1);
}

TEST_F(VerificationByKeyboard, APageFieldsValueLabelShowsTheCodesOfTheValueJustAccepted)
{
    Start({WriteStudy(3)});
    ModalDialogAnswerer answerer;
    ExpectPageVerificationOpening(answerer);
    answerer.ExpectAndHandle(kPageCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(form, nullptr);
        // Before any keying, the label shows SEXO's stored code of record 0.
        EXPECT_EQ(form->ValueLabel(SEXO)->text(), QStringLiteral("1")) << "the stored value";
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);
        ExpectDifference(answerer, true);
        // 2 differs from the stored 1. Once the verification value is taken, the label shows the
        // name of code 2.
        TypeKeys(QStringLiteral("2"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(form->ValueLabel(SEXO)->text(), QStringLiteral("Mujer"));
        EXPECT_EQ(form->ValueLabel(EDAD)->text(), QStringLiteral("45")) << "not yet keyed";
        // Page Down loads record 1, whose labels show its stored values.
        PressKey(Qt::Key_PageDown);
        EXPECT_EQ(form->ValueLabel(SEXO)->text(), QStringLiteral("2")) << "the next record's";
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(StudyCellText(0, SEXO), QStringLiteral("2"));
}

TEST_F(VerificationByKeyboard, TheMainWindowHasTheKeysAgainWhenAVerificationCloses)
{
    Start({WriteStudy(3)});
    ModalDialogAnswerer answerer;
    ExpectPageVerificationOpening(answerer);
    // The first Verify closes the page form by Alt+C. The second Ctrl+V can only open the choice
    // if the main window has the keys again.
    answerer.ExpectAndHandle(kPageCaption, [](QWidget *) { PressKey(Qt::Key_C, Qt::AltModifier); });
    Verify();
    answerer.ExpectAndHandle(kChoiceCaption, [](QWidget *) { PressKey(Qt::Key_Escape); });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
    // Three windows in order: the choice, the page form, and the second choice that Escape
    // cancelled.
    ASSERT_EQ(answerer.Boxes().size(), 3u);
    EXPECT_EQ(answerer.Boxes().back().caption, kChoiceCaption);
}

TEST_F(VerificationByKeyboard, KeysTypedBeforeABoxShowsAreDroppedInPageVerification)
{
    // Page style: 3 variables, opened through the choice of variables.
    KeyThroughBoxesWithKeysTypedAhead(true);
}

TEST_F(VerificationByKeyboard, KeysTypedBeforeABoxShowsAreDroppedInGridVerification)
{
    // Grid style: 501 variables, opened through the warning box and the condition.
    KeyThroughBoxesWithKeysTypedAhead(false);
}

// Page verification has no "&Aceptar": Alt+A is still no text.
TEST_F(VerificationByKeyboard, AltWithALetterTypesNothingIntoPageVerification)
{
    Start({WriteStudy(3)});
    ModalDialogAnswerer answerer;
    ExpectPageVerificationOpening(answerer);
    answerer.ExpectAndHandle(kPageCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(form, nullptr);
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return);
        TypeKeys(QStringLiteral("1"));
        // Page style has no "&Aceptar" for Alt+A to press, and the key adds no "a" to the editor.
        PressKey(Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(Focus(), form->memoDatos);
        EXPECT_EQ(form->memoDatos->text(), QStringLiteral("1"));
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    Verify();
    EXPECT_TRUE(answerer.AllAnswered());
}

} // namespace
