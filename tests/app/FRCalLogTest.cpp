/*
 * Tests the logic-condition calculator (TformCalLog) and the record search dialog (TformIrReg).
 * The first fixture builds them directly over a small current study and reads their widgets, edit
 * text and per-character colours. The second fixture writes a study file and opens it in the main
 * window, so typed conditions pass through the data grid's search and the data verification flow.
 * The third fixture opens the calculator from the grid's search button and checks the painted code
 * list. Nested modal dialogs are answered by a ModalDialogAnswerer or a zero-delay timer queued
 * before the click that opens them, because that click does not return until the modal closes.
 */
#include "app/FRCalLog.h"

#include "app/CellText.h"
#include "app/DialogUnits.h"
#include "app/FRIrReg.h"
#include "app/FRRegDat.h"
#include "app/FRRejilla.h"
#include "app/QtMessageBoxes.h"
#include "app/TabStopDelegate.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "expr/AnaLex.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Misc.h"
#include "model/kinds/Variable.h"
#include "model/support/Globals.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

using vexaldrin::test::MessageBoxRecorder;
using namespace vexaldrin::test;

namespace {

// A study with EDAD (real), "MI VAR" (categorical, codes 1 "Uno" and 2 "Dos") and FECHA (date
// with three codes).
class CalculatorTest : public ::testing::Test
{
protected:
    // Clears the freshly created current study so every test sees the same three variables, at
    // indices 0, 1 and 2 in the variable list.
    void SetUp() override
    {
        CreateCurrentStudy();
        StudyClear();
        edad = StudyAddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        miVar = StudyAddVariable(QStringLiteral("MI VAR"), VarKind::CatNom);
        fecha = StudyAddVariable(QStringLiteral("FECHA"), VarKind::Fecha);
        // The label holds markup characters so the tooltip check can tell whether they are escaped
        // or rendered.
        CurrentStudy()->VariableAt(edad)->SetLabel(QStringLiteral("<b>Edad</b>"));
        CurrentStudy()->AddCode(miVar, QStringLiteral("Uno"), QStringLiteral("1"));
        CurrentStudy()->AddCode(miVar, QStringLiteral("Dos"), QStringLiteral("2"));
        // The three date codes are added in this order, and the code condition test selects rows 2
        // and 0 out of order.
        for (const char *date : {"01/02/2020", "15/03/2021", "31/12/1999"})
            CurrentStudy()->AddCode(fecha, QStringLiteral("d"), QString::fromLatin1(date));
        // One record with EDAD 30 gives the search dialog test a condition, "EDAD=30", that it can
        // accept.
        StudyAppendRecord(true);
        StudySetCellText(0, edad, QStringLiteral("30"));
    }
    // Clearing here keeps these variables out of later tests that share the current study.
    void TearDown() override { StudyClear(); }

    QString Text(const TformCalLog &calculator) const
    {
        return calculator.MemoExpLog->toPlainText();
    }
    // The colour the edit shows at a character.
    QColor ColourAt(const TformCalLog &calculator, int position) const
    {
        // Finds the block holding the position and scans its layout formats for a range covering
        // the offset from the block's start; for example, position 1 in a block at 0 is offset 1,
        // covered by a range starting at 0 with length 8. It returns an invalid QColor when no
        // range covers the character.
        const QTextBlock block = calculator.MemoExpLog->document()->findBlock(position);
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (position - block.position() >= range.start &&
                position - block.position() < range.start + range.length)
                return range.format.foreground().color();
        return QColor();
    }

    // Stays -1 until SetUp stores the indices that StudyAddVariable returns.
    int edad = -1, miVar = -1, fecha = -1;
};

TEST_F(CalculatorTest, StartsWithTheConditionTheVariablesAndTheFirstVariablesCodes)
{
    TformCalLog calculator(nullptr, QStringLiteral("EDAD>1"));
    EXPECT_EQ(calculator.windowTitle(), QStringLiteral("Calculadora lógica"));
    EXPECT_EQ(Text(calculator), QStringLiteral("EDAD>1"));
    // Row 1 is "MI VAR", the second variable added in SetUp.
    ASSERT_EQ(calculator.listboxVar->count(), 3);
    EXPECT_EQ(calculator.listboxVar->item(1)->text(), QStringLiteral("MI VAR"));
    EXPECT_EQ(calculator.listboxVar->currentRow(), 0);
    // EDAD, the current variable, has no codes, so the code list starts empty.
    EXPECT_EQ(calculator.listboxCod->count(), 0);
    EXPECT_GT(calculator.listboxFun->count(), 0);
    // Labels are shown as the characters they are.
    EXPECT_TRUE(calculator.listboxVar->item(0)->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    // Changing the current variable refills the code list, each entry being the name, a tab and
    // the value.
    calculator.listboxVar->setCurrentRow(1);
    ASSERT_EQ(calculator.listboxCod->count(), 2);
    EXPECT_EQ(calculator.listboxCod->item(1)->text(), QStringLiteral("Dos\t2"));
}

TEST_F(CalculatorTest, KeypadVariablesAndFunctionsInsertAtTheCaret)
{
    TformCalLog calculator(nullptr, QString());
    // A name with a blank is inserted in quotes, while EDAD is inserted bare; the " Y " key brings
    // its own blanks.
    calculator.InsertVariable(1);
    calculator.KeypadButton(QStringLiteral("="))->click();
    calculator.KeypadButton(QStringLiteral("7"))->click();
    calculator.KeypadButton(QStringLiteral(" Y "))->click();
    calculator.InsertVariable(0);
    EXPECT_EQ(Text(calculator), QStringLiteral("\"MI VAR\"=7 Y EDAD"));
    // The delete button removes the character before the caret, so "EDAD" becomes "EDA".
    calculator.btnBorrar->click();
    EXPECT_EQ(Text(calculator), QStringLiteral("\"MI VAR\"=7 Y EDA"));
    // With a selection, the delete button removes the whole selection instead.
    calculator.MemoExpLog->selectAll();
    calculator.btnBorrar->click();
    EXPECT_EQ(Text(calculator), QString());
    calculator.btnBorrar->click(); // nothing before the caret
    EXPECT_EQ(Text(calculator), QString());

    // The function list shows a hint, and inserting a function writes the hint up to and including
    // its opening bracket, or nothing if it has none; a hint such as F(x) would insert F(.
    const QString hint = calculator.listboxFun->item(0)->text();
    calculator.InsertFunction(0);
    const int bracket = int(hint.indexOf(QLatin1Char('(')));
    EXPECT_EQ(Text(calculator), bracket >= 0 ? hint.left(bracket + 1) : QString());
}

TEST_F(CalculatorTest, InsertionsThatWouldPassTheLimitAreDropped)
{
    // The limit is 1024 characters. Starting from 1023, " Y " would reach 1026 and is dropped
    // whole, while "7" reaches exactly 1024 and is kept.
    TformCalLog calculator(nullptr, QString(1023, QLatin1Char('1')));
    // The caret goes to the end so every insertion appends.
    calculator.MemoExpLog->moveCursor(QTextCursor::End);
    calculator.KeypadButton(QStringLiteral(" Y "))->click();
    EXPECT_EQ(Text(calculator).size(), 1023);
    calculator.KeypadButton(QStringLiteral("7"))->click();
    EXPECT_EQ(Text(calculator).size(), 1024);
    // Typing straight into the edit is also refused, so the limit is held by the edit itself and
    // not only by the keypad.
    calculator.MemoExpLog->insertPlainText(QStringLiteral("99"));
    EXPECT_EQ(Text(calculator).size(), 1024);
}

TEST_F(CalculatorTest, CodeConditionsQuoteDatesAndNamesWithBlanks)
{
    TformCalLog calculator(nullptr, QString());
    // With no code selected, nothing is inserted.
    calculator.btnSubCod->click(); // no code chosen
    EXPECT_EQ(Text(calculator), QString());

    // The FECHA codes are selected as rows 2 then 0 but come out in list order, each date quoted,
    // joined by the locale list separator and wrapped in brackets after "FECHA=".
    calculator.listboxVar->setCurrentRow(2);
    ASSERT_EQ(calculator.listboxCod->count(), 3);
    calculator.listboxCod->item(2)->setSelected(true);
    calculator.listboxCod->item(0)->setSelected(true);
    calculator.btnSubCod->click();
    // Only the first character of the locale list separator is expected between two values.
    const QString separator = TMisc::GetListSeparator().left(1);
    EXPECT_EQ(Text(calculator), QStringLiteral("FECHA=(\"") + CurrentStudy()->GetCodeValue(fecha, 0) +
                                    "\"" + separator + "\"" +
                                    CurrentStudy()->GetCodeValue(fecha, 2) + "\")");

    // Categorical values are not quoted, but the variable name with a blank is, giving "MI
    // VAR"=(2).
    calculator.MemoExpLog->clear();
    calculator.listboxVar->setCurrentRow(1);
    calculator.listboxCod->item(1)->setSelected(true);
    calculator.btnSubCod->click();
    EXPECT_EQ(Text(calculator), QStringLiteral("\"MI VAR\"=(2)"));
}

TEST_F(CalculatorTest, VirtualVariablesListTheirCodesByOrdinal)
{
    // Added as the fourth variable, so it sits at row 3 of the variable list.
    const int virtualIndex = StudyAddVariable(QStringLiteral("VIRT"), VarKind::Virtual);
    ASSERT_GE(virtualIndex, 0);
    CurrentStudy()->AddCode(virtualIndex, QStringLiteral("Primero"), QStringLiteral("EDAD>1"));
    CurrentStudy()->AddCode(virtualIndex, QStringLiteral("Segundo"), QStringLiteral("EDAD>2"));
    TformCalLog calculator(nullptr, QString());
    calculator.listboxVar->setCurrentRow(3);
    ASSERT_EQ(calculator.listboxCod->count(), CurrentStudy()->CodeCount(virtualIndex));
    // Each entry ends with a tab and its ordinal (1, 2, …) rather than the stored condition text.
    for (int row = 0; row < calculator.listboxCod->count(); ++row)
        EXPECT_TRUE(calculator.listboxCod->item(row)->text().endsWith(
            QLatin1Char('\t') + QString::number(row + 1)));
}

TEST_F(CalculatorTest, ByVariableButtonOnlyWithTheSwitchAndItListsNames)
{
    TformCalLog plain(nullptr, QString());
    // The dialog is shown because isVisible is false for any widget that was never shown, whatever
    // the switch.
    plain.show();
    EXPECT_FALSE(plain.btnVarCod->isVisible());
    plain.close();

    // The third argument turns on the by-variable switch.
    TformCalLog calculator(nullptr, QString(), true);
    calculator.show();
    EXPECT_TRUE(calculator.btnVarCod->isVisible());
    EXPECT_EQ(calculator.btnVarCod->text(), QStringLiteral("C"));
    EXPECT_EQ(calculator.btnVarCod->toolTip(), QStringLiteral("Gestionar por variable/por código"));
    // In by-variable mode the button reads "V", the code list is disabled and several variables
    // can be selected at once.
    calculator.btnVarCod->click();
    EXPECT_TRUE(calculator.ByVariable());
    EXPECT_EQ(calculator.btnVarCod->text(), QStringLiteral("V"));
    EXPECT_FALSE(calculator.listboxCod->isEnabled());
    calculator.listboxVar->item(0)->setSelected(true);
    calculator.listboxVar->item(1)->setSelected(true);
    calculator.btnSubCod->click();
    // The selected names are inserted joined by ";", with "MI VAR" quoted.
    EXPECT_EQ(Text(calculator), QStringLiteral("EDAD;\"MI VAR\""));
    // Switching back enables the code list again and returns the variable list to single
    // selection.
    calculator.btnVarCod->click();
    EXPECT_TRUE(calculator.listboxCod->isEnabled());
    EXPECT_EQ(calculator.listboxVar->selectionMode(), QAbstractItemView::SingleSelection);
    calculator.close();
}

TEST_F(CalculatorTest, TokensAreColouredByTheLexer)
{
    TformCalLog calculator(nullptr, QStringLiteral("\"MI VAR\"=(1) Y \"otro\"=\"x\" Y EDAD>3"));
    const QString text = Text(calculator);
    const QColor blue(0, 0, 255), green(0, 128, 0), red(255, 0, 0);
    // Position 1 lies inside the quoted "MI VAR", a text that names a variable and is coloured
    // blue like an identifier.
    EXPECT_EQ(ColourAt(calculator, 1), blue);                                 // names a variable
    EXPECT_EQ(ColourAt(calculator, int(text.indexOf("otro"))), green);        // names none
    EXPECT_EQ(ColourAt(calculator, int(text.indexOf("EDAD"))), blue);         // identifier
    EXPECT_EQ(ColourAt(calculator, int(text.lastIndexOf('3'))), red);         // number
    // Adding 1 skips the blank before Y, so the operator word itself is checked and found black.
    EXPECT_EQ(ColourAt(calculator, int(text.indexOf(" Y ")) + 1), QColor(0, 0, 0));
    // The range token kinds do not occur in the sample text, so their colour is asked of
    // ConditionTokenColour directly.
    EXPECT_EQ(ConditionTokenColour(tkRange, QString()), QColor(128, 0, 0));
    EXPECT_EQ(ConditionTokenColour(tkTextRange, QString()), QColor(128, 0, 0));
}

TEST_F(CalculatorTest, AcceptTakesOnlyLogicalConditions)
{
    MessageBoxRecorder boxes;
    // "EDAD+1" is a valid expression but not a logical one, so accepting it is refused.
    TformCalLog calculator(nullptr, QStringLiteral("EDAD+1"));
    calculator.btnAceptar->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Expresión lógica"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("La expresión lógica no es correcta"));
    // A refusal leaves the dialog open with result 0 and the text as typed.
    EXPECT_EQ(calculator.result(), 0);
    EXPECT_EQ(calculator.ExpressionText(), QStringLiteral("EDAD+1"));

    calculator.MemoExpLog->clear();
    // An empty condition is refused too, raising a second box.
    calculator.btnAceptar->click();
    EXPECT_EQ(boxes.Boxes().size(), 2u);

    calculator.MemoExpLog->setPlainText(QStringLiteral("EDAD>20"));
    // A logical condition closes the dialog as accepted with no box.
    calculator.btnAceptar->click();
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(calculator.result(), int(QDialog::Accepted));
    EXPECT_EQ(calculator.ExpressionText(), QStringLiteral("EDAD>20"));
}

// ---- record search dialog -------------------------------------------------------------------

TEST_F(CalculatorTest, SearchDialogRefusesABadConditionAndStaysOpen)
{
    MessageBoxRecorder boxes;
    // The dialog starts at the current position and searches forwards.
    TformIrReg dialog(nullptr, QString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buscar registros"));
    EXPECT_TRUE(dialog.radioPosAct->isChecked());
    EXPECT_TRUE(dialog.radioAdelante->isChecked());
    // An empty text, an incomplete expression and a non-logical name are each refused with the
    // same box.
    for (const QString &text : {QString(), QStringLiteral("EDAD+"), QStringLiteral("EDAD")}) {
        // Clearing before each case makes the count of one refer to this text alone.
        boxes.Clear();
        dialog.memoCon->setPlainText(text);
        dialog.btnAceptar->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << text.toStdString();
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Ir a registro"));
        EXPECT_EQ(boxes.Last().text, QStringLiteral("La condición de búsqueda no es correcta"));
        EXPECT_EQ(dialog.result(), 0);
    }
    dialog.memoCon->setPlainText(QStringLiteral("EDAD=30"));
    dialog.btnAceptar->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The accepted condition is returned exactly as typed.
    EXPECT_EQ(dialog.Condition(), QStringLiteral("EDAD=30"));
}

TEST_F(CalculatorTest, SearchDialogStartsAndDirectionsGoTogetherOnlyOneWay)
{
    TformIrReg dialog(nullptr, QStringLiteral("EDAD=1"));
    // Choosing the start forces the forward direction, and choosing the end forces the backward
    // one.
    dialog.radioPrinc->click();
    EXPECT_TRUE(dialog.radioAdelante->isChecked());
    dialog.radioFinal->click();
    EXPECT_TRUE(dialog.radioAtras->isChecked());
    // Choosing forwards after the end keeps the end, so the coupling only works from the starting
    // point to the direction.
    dialog.radioAdelante->click();
    EXPECT_TRUE(dialog.radioFinal->isChecked());
    EXPECT_TRUE(dialog.radioAdelante->isChecked());
    // The reset button clears the condition and returns to the current position and forward
    // direction.
    dialog.btnRest->click();
    EXPECT_EQ(dialog.memoCon->toPlainText(), QString());
    EXPECT_TRUE(dialog.radioPosAct->isChecked());
    EXPECT_TRUE(dialog.radioAdelante->isChecked());
}

TEST_F(CalculatorTest, SearchDialogTakesTheCalculatorsConditionOnlyWhenAccepted)
{
    TformIrReg dialog(nullptr, QStringLiteral("EDAD=1"));
    const auto answerCalculator = [](const QString &text, bool accept) {
        // The click below runs the calculator's modal loop and returns only when it closes. The
        // zero-delay timer fires inside that loop, when the calculator is the active modal widget.
        QTimer::singleShot(0, [text, accept] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *calculator = qobject_cast<TformCalLog *>(modal);
            // Any other dialog found instead is rejected so the click returns and the test cannot
            // hang.
            if (!calculator) {
                ADD_FAILURE() << "no calculator shown";
                if (auto *other = qobject_cast<QDialog *>(modal))
                    other->reject();
                return;
            }
            calculator->MemoExpLog->setPlainText(text);
            (accept ? calculator->btnAceptar : calculator->btnCancelar)->click();
        });
    };
    answerCalculator(QStringLiteral("EDAD>5"), false);
    // A cancelled calculator leaves the search condition as it was.
    dialog.btnCalLog->click();
    EXPECT_EQ(dialog.memoCon->toPlainText(), QStringLiteral("EDAD=1"));
    answerCalculator(QStringLiteral("EDAD>5"), true);
    dialog.btnCalLog->click();
    EXPECT_EQ(dialog.memoCon->toPlainText(), QStringLiteral("EDAD>5"));
    // The caret lands at 6, the end of the six-character "EDAD>5".
    EXPECT_EQ(dialog.memoCon->textCursor().position(), 6);
}

// ---- conditions typed from the main window --------------------------------------------------

const QString kAccept = QStringLiteral("&Aceptar");

// The study open in the main window: NUMCUEST (numeric), SEXO (categorical), EDAD (numeric) and
// NOMBRE (text) over three records, padded with logical variables up to `variables`.
class TypedConditions : public MainWindowFixture
{
protected:
    // The window starts on an empty study, and each test opens the study file that WriteStudy
    // saves.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        StartWithEmptyStudy();
    }

    // Builds the study in a local TEstudi made current while it is filled, and pads it with
    // Booleana variables named L4, L5, … up to `variables`. Its three records are NUMCUEST 1–3,
    // SEXO 1, 1, 2 and EDAD 45, 30, 52, so only the third record (row 2, Eva) has SEXO=2 and
    // EDAD>18. The file is saved in the fixture's temporary folder and its path returned.
    QString WriteStudy(int variables)
    {
        TEstudi study;
        TCurrentStudyScope current(&study);
        study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
        study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
        // With 501 variables, for instance, this adds L4 through L500.
        while (study.VariableCount() < variables)
            study.AddVariable(QStringLiteral("L%1").arg(study.VariableCount()), VarKind::Booleana);
        for (const auto &texts :
             {QStringList{"1", "1", "45", "Ana"}, QStringList{"2", "1", "30", "Luis"},
              QStringList{"3", "2", "52", "Eva"}}) {
            const int record = study.AppendRecord(false);
            for (int v = 0; v < texts.size(); ++v)
                study.SetCellText(record, v, texts.at(v));
        }
        study.Properties().TipusGrav = 3;
        const QString path = m_data.filePath(QStringLiteral("condiciones.kvt"));
        EXPECT_TRUE(study.SaveToFile(path, true));
        return path;
    }

    static QWidget *Focus() { return QApplication::focusWidget(); }

    QtMessageBoxService m_boxes;
    // Installs m_boxes as the message box service for the fixture's lifetime. Being declared after
    // m_boxes, it is built after it and destroyed before it.
    vexaldrin::ScopedMessageBoxService m_boxesInstalled{&m_boxes};
    QTemporaryDir m_data;
};

TEST_F(TypedConditions, TheRecordSearchAndItsCalculatorReadTheConditionWhole)
{
    // Alt+V then D opens the data grid through the "Ver" menu.
    TFormPrinc &window = Start({WriteStudy(3)});
    PressKey(Qt::Key_V, Qt::AltModifier); // "Ver"
    PressKey(Qt::Key_D);                  // "Datos"
    TformRejilla *grid = window.DataGrid();
    ASSERT_NE(grid, nullptr);

    ModalDialogAnswerer answerer;
    // This handler runs while the grid's search button click at the end is blocked in the search
    // dialog.
    answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [&](QWidget *modal) {
        auto *search = qobject_cast<TformIrReg *>(modal);
        ASSERT_NE(search, nullptr);
        // Focus starts in the condition edit, so typed keys land there.
        ASSERT_EQ(Focus(), search->memoCon);
        // A condition inside it is read whole too, and a quote must close: read as far as
        // "EDAD>18" the mean is 42.33 and the first record would be found; left open, the quote
        // would take the rest of the line.
        for (const QString &refused : {QStringLiteral("COND.MEDIA(EDAD;\"EDAD>18) Y SEXO=2\")>40"),
                                       QStringLiteral("NOMBRE=\"Eva")}) {
            SCOPED_TRACE(refused.toStdString());
            // Ctrl+A selects the previous text so the typed condition replaces it.
            PressKey(Qt::Key_A, Qt::ControlModifier);
            TypeKeys(refused);
            // Registers the box as the next modal expected, to be answered with Return. Alt+A then
            // presses Aceptar, which raises it.
            ExpectBoxAnsweredByKey(answerer, QStringLiteral("Ir a registro"),
                                   QStringLiteral("La condición de búsqueda no es correcta"),
                                   kAccept, Qt::Key_Return, kAccept);
            PressKey(Qt::Key_A, Qt::AltModifier);
            // After a refusal the search stays open with focus back in the edit.
            EXPECT_TRUE(search->isVisible());
            ASSERT_EQ(Focus(), search->memoCon);
        }
        // Read alone, EDAD>18 would find the first record.
        PressKey(Qt::Key_A, Qt::ControlModifier);
        // The stray ")" makes the text valid only up to "EDAD>18", so the whole of it is refused.
        TypeKeys(QStringLiteral("EDAD>18) Y SEXO=2"));
        ExpectBoxAnsweredByKey(answerer, QStringLiteral("Ir a registro"),
                               QStringLiteral("La condición de búsqueda no es correcta"), kAccept,
                               Qt::Key_Return, kAccept);
        PressKey(Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(search->isVisible());
        EXPECT_EQ(Focus(), search->memoCon);

        // The logic calculator, given the same text, refuses it too.
        answerer.ExpectAndHandle(QStringLiteral("Calculadora lógica"), [&](QWidget *dialog) {
            auto *calculator = qobject_cast<TformCalLog *>(dialog);
            ASSERT_NE(calculator, nullptr);
            EXPECT_EQ(calculator->MemoExpLog->toPlainText(), QStringLiteral("EDAD>18) Y SEXO=2"));
            ExpectBoxAnsweredByKey(answerer, QStringLiteral("Expresión lógica"),
                                   QStringLiteral("La expresión lógica no es correcta"), kAccept,
                                   Qt::Key_Return, kAccept);
            PressKey(Qt::Key_A, Qt::AltModifier);
            EXPECT_TRUE(calculator->isVisible());
            EXPECT_EQ(Focus(), calculator->MemoExpLog);
            // Each text is valid only as a prefix: the first one's quoted inner condition stops
            // being a condition at "; SEXO=2", and the second one leaves its last quote open.
            for (const QString &refused : {QStringLiteral("COND.SUMA(EDAD;\"EDAD>18; SEXO=2\")>90"),
                                           QStringLiteral("NOMBRE=\"Ana\" O NOMBRE=\"Eva")}) {
                SCOPED_TRACE(refused.toStdString());
                PressKey(Qt::Key_A, Qt::ControlModifier);
                TypeKeys(refused);
                ExpectBoxAnsweredByKey(answerer, QStringLiteral("Expresión lógica"),
                                       QStringLiteral("La expresión lógica no es correcta"),
                                       kAccept, Qt::Key_Return, kAccept);
                PressKey(Qt::Key_A, Qt::AltModifier);
                EXPECT_TRUE(calculator->isVisible());
                ASSERT_EQ(Focus(), calculator->MemoExpLog);
            }
            // Escape closes the calculator without accepting it, so the search text stays
            // unchanged.
            PressKey(Qt::Key_Escape);
        });
        QTest::mouseClick(search->btnCalLog, Qt::LeftButton);
        EXPECT_EQ(search->memoCon->toPlainText(), QStringLiteral("EDAD>18) Y SEXO=2"));

        // The whole condition, from the start.
        QTest::mouseClick(search->memoCon->viewport(), Qt::LeftButton);
        ASSERT_EQ(Focus(), search->memoCon);
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeKeys(QStringLiteral("EDAD>18 Y SEXO=2 ;"));
        // Alt+P picks the start, so the search runs from the first record; the first match is row
        // 2.
        PressKey(Qt::Key_P, Qt::AltModifier); // "&Principio"
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    // Every handler above runs during this click.
    QTest::mouseClick(grid->Button("btnIrReg"), Qt::LeftButton);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(grid->SearchCondition(), QStringLiteral("EDAD>18 Y SEXO=2 ;"));
    EXPECT_EQ(grid->View()->currentIndex().row(), 2);
}

TEST_F(TypedConditions, TheConditionOfTheRecordsToVerifyIsReadWhole)
{
    // With 501 variables the program demands grid-style verification, which raises the box
    // registered first below.
    Start({WriteStudy(501)});
    // This caption belongs to the calculator that asks which records to verify.
    const QString conditionCaption = QStringLiteral("Condición de los registros a verificar");
    ModalDialogAnswerer answerer;
    ExpectBoxAnsweredByKey(answerer, kApplicationTitle,
                           QStringLiteral("Al contener el estudio más de 500 variablesdeberá usar "
                                          "obligatoriamente la verificación de datos en formato "
                                          "de rejilla"),
                           kAccept, Qt::Key_Return, kAccept);
    // Stored from inside the nested handler because the selection is checked again after
    // verification closes.
    int selectedWhileVerifying = -1;
    answerer.ExpectAndHandle(conditionCaption, [&](QWidget *modal) {
        auto *calculator = qobject_cast<TformCalLog *>(modal);
        ASSERT_NE(calculator, nullptr);
        ASSERT_EQ(Focus(), calculator->MemoExpLog);
        // Read alone, NUMCUEST>0 would verify every record; so would the inner condition read as
        // far as "NUMCUEST>0" (a mean of 2), and the quote left open.
        for (const QString &refused :
             {QStringLiteral("NUMCUEST>0) Y SEXO=2"),
              QStringLiteral("COND.MEDIA(NUMCUEST;\"NUMCUEST>0) Y SEXO=2\")=2"),
              QStringLiteral("NUMCUEST>0 O NOMBRE=\"Eva")}) {
            SCOPED_TRACE(refused.toStdString());
            PressKey(Qt::Key_A, Qt::ControlModifier);
            TypeKeys(refused);
            ExpectBoxAnsweredByKey(answerer, QStringLiteral("Expresión lógica"),
                                   QStringLiteral("La expresión lógica no es correcta"), kAccept,
                                   Qt::Key_Return, kAccept);
            PressKey(Qt::Key_A, Qt::AltModifier);
            EXPECT_TRUE(calculator->isVisible());
            // A refused condition leaves all three records selected.
            EXPECT_EQ(StudySelectedRecordCount(), 3);
            ASSERT_EQ(Focus(), calculator->MemoExpLog);
        }

        // The whole condition selects only the record it names.
        EXPECT_EQ(Focus(), calculator->MemoExpLog);
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeKeys(QStringLiteral("NUMCUEST>0 Y SEXO=2"));
        // Accepting the whole condition opens the verification form, during which only record 2 is
        // selected; Alt+A closes it.
        answerer.ExpectAndHandle(QStringLiteral("Verificar datos"), [&](QWidget *form) {
            ASSERT_NE(qobject_cast<TformRegDat *>(form), nullptr);
            selectedWhileVerifying = StudySelectedRecordCount();
            EXPECT_TRUE(StudyIsRecordSelected(2));
            PressKey(Qt::Key_A, Qt::AltModifier);
        });
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    // Ctrl+V starts data verification, which raises the expected box and then the condition
    // calculator.
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(selectedWhileVerifying, 1);
    // Once verification ends, the selection is back to all three records.
    EXPECT_EQ(StudySelectedRecordCount(), 3);
}

} // namespace

namespace {

// The calculator as the user opens it: the program started on a study file, "&Ver", "&Datos",
// the data grid's search button, the search's calculator button.
class CalculatorFromDataGrid : public EmptyStudyWindowFixture
{
protected:
    // Matches the menu and item texts exactly, mnemonic "&" included, and returns null when either
    // one is missing.
    QAction *MenuItem(const QString &menu, const QString &text) const
    {
        for (QAction *top : m_window->menuBar()->actions())
            if (top->text() == menu && top->menu())
                for (QAction *action : top->menu()->actions())
                    if (action->text() == text)
                        return action;
        return nullptr;
    }

    QTemporaryDir m_files;
    // Records message boxes so none of them block the test.
    MessageBoxRecorder boxes;
};

// Where the ink of the text after the tab starts in a row drawn by the list: the first column of
// the last run of ink that a gap wider than `gap` pixels parts from what stands before it; -1 for
// a row without ink.
int InkAfterTheGap(const QImage &image, const QRect &row, int gap)
{
    // The background colour is sampled one pixel inside the right edge, at the row's vertical
    // centre. A column counts as ink when any pixel in it differs from that colour, and a run
    // starts when the last ink column lies more than `gap` to the left. With ink at 3–20 and
    // 150–160 and a gap of 8, start becomes 3 and then 150, and 150 is returned.
    const QRgb background = image.pixel(row.right() - 1, row.center().y());
    int last = -1;
    int start = -1;
    for (int x = row.left(); x <= row.right(); ++x) {
        bool ink = false;
        for (int y = row.top(); y <= row.bottom() && !ink; ++y)
            ink = image.pixel(x, y) != background;
        if (!ink)
            continue;
        if (last < 0 || x - last > gap)
            start = x;
        last = x;
    }
    return start;
}

} // namespace

// The code list draws through a TTabStopDelegate. Its tab stop is never narrower than 116
// horizontal dialog units and may widen so that the values stand in one column at the right while
// every value still fits in the list.
TEST_F(CalculatorFromDataGrid, TheCodeValuesStandInOneColumnAtTheRightAndTheNamesShowWhole)
{
    const QString file = m_files.filePath(QStringLiteral("estudio.kvt"));
    {
        TEstudi study;
        TCurrentStudyScope current(&study);
        // Every value has two digits, so the width of "10" later stands for each one.
        const int zona = study.AddVariable(QStringLiteral("ZONA"), VarKind::CatNom);
        // Names shorter and longer than a default tab stop, shorter than the list's, and names
        // as long as the list's tab stop and longer.
        study.AddCode(zona, QStringLiteral("A"), QStringLiteral("10"));
        study.AddCode(zona, QStringLiteral("Nombre mucho mayor"), QStringLiteral("11"));
        study.AddCode(zona, QStringLiteral("Mediano"), QStringLiteral("12"));
        study.AddCode(zona, QStringLiteral("En propiedad, totalmente pagada"), QStringLiteral("13"));
        study.AddCode(zona, QStringLiteral("En propiedad, con pagos pendientes (hipotecas)"),
                      QStringLiteral("14"));
        study.AddCode(zona, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
                      QStringLiteral("15"));
        // Records to search among.
        for (int record = 0; record < 2; ++record)
            study.SetCellText(study.AppendRecord(true), zona, QStringLiteral("10"));
        ASSERT_TRUE(study.SaveToFile(file, true));
    }
    TFormPrinc &window = Start({file});
    window.activateWindow();
    Settle();
    QAction *data = MenuItem(QStringLiteral("&Ver"), QStringLiteral("&Datos"));
    ASSERT_NE(data, nullptr);
    data->trigger();
    Settle();
    ASSERT_NE(window.DataGrid(), nullptr);

    bool seen = false;
    ModalDialogAnswerer answerer;
    answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [&](QWidget *search) {
        // The calculator button is found by its object name.
        auto *calculatorButton = search->findChild<QToolButton *>(QStringLiteral("btnCalLog"));
        ASSERT_NE(calculatorButton, nullptr);
        answerer.ExpectAndHandle(QStringLiteral("Calculadora lógica"), [&](QWidget *shown) {
            auto *calculator = dynamic_cast<TformCalLog *>(shown);
            ASSERT_NE(calculator, nullptr);
            seen = true;
            QListWidget *codes = calculator->listboxCod;
            ASSERT_EQ(codes->count(), 6);
            auto *delegate = qobject_cast<TTabStopDelegate *>(codes->itemDelegate());
            ASSERT_NE(delegate, nullptr);
            // The names take what the values leave of the list's width, never less than the
            // list's tab stop.
            const int narrowest = HorizontalDialogUnitsToPixels(116, codes->font());
            // Dialog units convert as 116 times the average character width over 4, rounded: an
            // average width of 7 gives (812 + 2) / 4 = 203.
            EXPECT_EQ(narrowest, (116 * AverageCharacterWidth(codes->font()) + 2) / 4);
            const QFontMetrics metrics(codes->font());
            const int margin = ItemTextMargin(codes);
            const int average = AverageCharacterWidth(codes->font());
            const QString longName =
                QStringLiteral("En propiedad, con pagos pendientes (hipotecas)");
            const auto expectOneColumnAtTheRight = [&](const char *when) {
                SCOPED_TRACE(when);
                const int tabStop = delegate->TabStopDistance();
                EXPECT_GE(tabStop, narrowest);
                const int valueWidth = metrics.horizontalAdvance(QStringLiteral("10"));
                const int right = codes->viewport()->width() - margin;
                // Either the tab stop is at its minimum, or it reaches within two average
                // characters of the right edge, so a name is never cut while room stays unused.
                EXPECT_TRUE(tabStop == narrowest || margin + tabStop + valueWidth >= right - 2 * average)
                    << "no room is left empty while a name is cut";
                // What the list shows: every value starts at the tab stop, past its name, and
                // shows whole in the list.
                const QImage image = codes->viewport()->grab().toImage();
                for (int row = 0; row < codes->count(); ++row) {
                    const QRect rect = codes->visualItemRect(codes->item(row));
                    const int value = InkAfterTheGap(image, rect, average);
                    // Allows 2 pixels of tolerance around the tab stop.
                    EXPECT_NEAR(value, rect.left() + margin + tabStop, 2) << row;
                    EXPECT_LE(value + valueWidth, codes->viewport()->width())
                        << "the value shows in the list";
                }
            };
            expectOneColumnAtTheRight("as it opens");
            // Every name shows whole under the mouse.
            for (int row = 0; row < codes->count(); ++row) {
                const QString text = codes->item(row)->text();
                // The tooltip is the name before the tab, passed through Qt::convertFromPlainText.
                EXPECT_EQ(codes->item(row)->toolTip(),
                          Qt::convertFromPlainText(text.left(text.indexOf(QLatin1Char('\t')))));
            }
            // A wide calculator shows the long names whole.
            calculator->resize(1600, calculator->height());
            Settle();
            expectOneColumnAtTheRight("wide");
            const std::vector<TTabStopDelegate::Part> parts =
                delegate->Layout(longName + QStringLiteral("\t14"), metrics);
            ASSERT_EQ(parts.size(), 2u);
            EXPECT_EQ(parts.front().text, longName);
            // Closing the calculator returns the click above, and the search is then rejected so
            // the grid button click returns too.
            calculator->reject();
        });
        QTest::mouseClick(calculatorButton, Qt::LeftButton);
        Settle();
        // The handler gets a plain QWidget, but the search form is a QDialog.
        static_cast<QDialog *>(search)->reject();
    });
    auto *searchButton =
        window.DataGrid()->findChild<QAbstractButton *>(QStringLiteral("btnIrReg"));
    ASSERT_NE(searchButton, nullptr);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(seen);
}
