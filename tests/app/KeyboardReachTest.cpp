// Tab and Ctrl+Tab as an operator presses them: the program started on a study file, each window
// opened from the main window, every key sent where the keyboard sends it. Tab moves between a
// window's controls and reaches every button; a modal window keeps the keyboard.

#include "FormsFromMainWindow.h"
#include "OperatorKeys.h"
#include "app/EntryForm.h"
#include "app/FRCalLog.h"
#include "app/FRIrReg.h"
#include "app/FRPrinc.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/FRRejilla.h"
#include "model/kinds/Variable.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "support/HelpRecorder.h"
#include "platform/MessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace vexaldrin::test;

namespace {

// Drives the running program by keystrokes to check where Tab, Shift+Tab, Ctrl+Tab and Space send
// the keyboard focus in the data grid, the record search, the logic calculator, and the grid and
// page entry forms. Each test builds the same study of four variables and three records through
// StartOn, with a recording type that picks the kind of entry form. It then opens a window by its
// menu keys, its buttons or a double click. Each modal window is handled by a callback registered
// with answerer.ExpectAndHandle before the action that opens it, and AllAnswered afterwards
// confirms that the callback ran. Focused and Walk turn the focus after each key into lists of
// object names, which are compared with the expected order.
const QString kEntryCaption = QStringLiteral("Registrar/Modificar datos");
const QString kSearchCaption = QStringLiteral("Buscar registros");
const QString kPageVerificationCaption = QStringLiteral("Verificación de datos");

// Column indexes of the variables in the order StartOn adds them, from EDAD at 0 to NUMCUEST at 3,
// so they index VariableAt and the cells directly.
enum Var
{
    EDAD,
    SEXO,
    NOMBRE,
    NUMCUEST
};

// The name of the widget that has the keys; in a page form's editor, with the field it is on.
QString Focused()
{
    // A marker is returned instead of dereferencing null, so lost focus shows up as a mismatch in
    // the compared lists.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("<none>");
    // The page form's editor keeps the name memoDatos on every field, so the name alone cannot
    // tell fields apart. The ancestors are searched for the page form, whose session's current
    // variable names the field, for example memoDatos:SEXO on the second one.
    if (focus->objectName() == QLatin1String("memoDatos")) {
        for (const QWidget *w = focus; w; w = w->parentWidget()) {
            if (const auto *page = dynamic_cast<const TFormRegDatNuevo *>(w)) {
                const TVariable *variable =
                    CurrentStudy()->VariableAt(page->Session().CurrentVariable());
                // An index with no variable yields memoDatos: with nothing after the colon.
                return QStringLiteral("memoDatos:") + (variable ? variable->GetName() : QString());
            }
        }
    }
    return focus->objectName();
}

// Presses the key `count` times; the widgets that had the keys after each press.
QStringList Walk(int count, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Focus is read after each press, so the list holds one name per press in order; a count of 0
    // gives an empty list.
    QStringList reached;
    for (int i = 0; i < count; ++i) {
        PressKey(Qt::Key_Tab, modifiers);
        reached << Focused();
    }
    return reached;
}

// Fixture that adds the study setup and the window openers these tests share. It uses the
// m_window, answerer and boxes of FormsFromMainWindow.
class KeyboardReach : public FormsFromMainWindow
{
protected:
    // EDAD (a number), SEXO (codes 1 and 2), NOMBRE (a text with a code, typed in the grid
    // form's combo) and the questionnaire number NUMCUEST (which locates records in page-style
    // verification); three stored records.
    void StartOn(int recordingType)
    {
        // The variables are added in the order of Var, so that enum indexes them.
        FormsFromMainWindow::StartOn([recordingType](TEstudi &study) {
            study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
            study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
            study.VariableAt(SEXO)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
            study.VariableAt(SEXO)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
            study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
            study.VariableAt(NOMBRE)->AddCode(QStringLiteral("Ana"), QStringLiteral("\"ANA\""));
            study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
            // Records 0 to 2 get EDAD 20, 21 and 22, SEXO 1, NOMBRE n0 to n2 and NUMCUEST 1 to 3;
            // the searches rely on these, so EDAD >= 21 first matches record 1.
            for (int record = 0; record < 3; ++record) {
                study.AppendRecord(false);
                study.SetCellText(record, EDAD, QString::number(20 + record));
                study.SetCellText(record, SEXO, QStringLiteral("1"));
                study.SetCellText(record, NOMBRE, QStringLiteral("n%1").arg(record));
                study.SetCellText(record, NUMCUEST, QString::number(record + 1));
            }
            for (int v = 0; v < study.VariableCount(); ++v)
                study.VariableAt(v)->RecordingField = 30;
            // The tests pass 3 for the grid entry form and 1 for the page form, as the page test's
            // dynamic_cast checks; the value is narrowed to a byte.
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
    }

    // "Tabla de datos" from the "&Ver" menu, by its keys.
    TformRejilla &ShowDataGrid()
    {
        // Alt+V opens the menu and D picks the item; the grid is then taken from the main window.
        PressKey(Qt::Key_V, Qt::AltModifier);
        PressKey(Qt::Key_D);
        return *m_window->DataGrid();
    }
    // Null when no child window is active; the Ctrl+Tab tests compare it before and after the keys
    // to show that no switch happened.
    QMdiSubWindow *ActiveChild() const { return m_window->MdiArea()->activeSubWindow(); }

    // "&Modificar", on the first record.
    void InModifyForm(const std::function<void(TEntryFormBase &)> &script)
    {
        // M chooses Modificar; the script runs while the form is open.
        InForm(Qt::Key_M, script);
    }
};

TEST_F(KeyboardReach, TabInTheRecordSearchMovesFromTheConditionThroughEveryControl)
{
    StartOn(3);
    TformRejilla &grid = ShowDataGrid();
    // Registered before the click on btnIrReg opens the search, so the handler receives the dialog
    // while it is modal.
    answerer.ExpectAndHandle(kSearchCaption, [&](QWidget *modal) {
        auto *dialog = qobject_cast<TformIrReg *>(modal);
        ASSERT_NE(dialog, nullptr);
        // The condition editor must have focus on opening, or TypeKeys would type somewhere else.
        ASSERT_EQ(QApplication::focusWidget(), dialog->memoCon);
        TypeKeys(QStringLiteral("EDAD > 20"));
        // Into each group of choices at its first button; the arrows move within the group.
        EXPECT_EQ(Walk(7), (QStringList{"btnCalLog", "radioPrinc", "radioAdelante", "btnRest",
                                        "btnAceptar", "btnCancelar", "memoCon"}));
        // The Tab presses only moved focus and added nothing to the condition.
        EXPECT_EQ(dialog->memoCon->toPlainText(), QStringLiteral("EDAD > 20"));
        EXPECT_EQ(Walk(2, Qt::ShiftModifier), (QStringList{"btnCancelar", "btnAceptar"}));
        PressKey(Qt::Key_Space); // "&Aceptar"
    });
    // Settle lets the queued events run before the checks.
    grid.Button("btnIrReg")->click();
    Settle();
    EXPECT_TRUE(answerer.AllAnswered());
    // Accepting stores the typed condition in the grid.
    EXPECT_EQ(grid.SearchCondition(), QStringLiteral("EDAD > 20"));
}

TEST_F(KeyboardReach, TabInTheDataGridReachesEveryButtonAndSpacePressesIt)
{
    StartOn(3);
    TformRejilla &grid = ShowDataGrid();
    // The walks start from the grid view, which holds focus right after opening.
    ASSERT_EQ(Focused(), QStringLiteral("gridDatos"));
    // Buttons that have nothing to do are passed over: no search yet.
    EXPECT_EQ(Walk(7), (QStringList{"btnPriReg", "btnUltReg", "btnBorReg", "btnIrReg",
                                    "btnCamCodNom", "btnRest", "gridDatos"}));
    EXPECT_EQ(Walk(2, Qt::ShiftModifier), (QStringList{"btnRest", "btnCamCodNom"}));
    Walk(1);
    ASSERT_EQ(Focused(), QStringLiteral("btnRest"));
    // Focus is back on the grid view before any button is pressed.
    Walk(1);

    // Tabs at most ten times until the named control has focus, then presses Space. On a failure,
    // ASSERT_EQ returns from this lambda, not from the test.
    const auto pressButton = [&](const QString &name) {
        for (int i = 0; i < 10 && Focused() != name; ++i)
            PressKey(Qt::Key_Tab);
        ASSERT_EQ(Focused(), name);
        PressKey(Qt::Key_Space);
    };
    const auto current = [&] {
        const QModelIndex index = grid.View()->currentIndex();
        return std::make_pair(index.row(), index.column());
    };
    pressButton(QStringLiteral("btnUltReg"));
    // The last record is row 2 and the last column is NUMCUEST, index 3; pressing the button hands
    // focus back to the grid view.
    EXPECT_EQ(current(), std::make_pair(2, int(NUMCUEST)));
    EXPECT_EQ(Focused(), QStringLiteral("gridDatos"));
    pressButton(QStringLiteral("btnPriReg"));
    EXPECT_EQ(current(), std::make_pair(0, 0));

    // Alt+P chooses "&Principio" and Alt+A accepts the search.
    answerer.ExpectAndHandle(kSearchCaption, [&](QWidget *) {
        TypeKeys(QStringLiteral("EDAD >= 21"));
        PressKey(Qt::Key_P, Qt::AltModifier); // "&Principio"
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    pressButton(QStringLiteral("btnIrReg"));
    EXPECT_TRUE(answerer.AllAnswered());
    // Row 1 is the first record with EDAD >= 21, since rows 0 to 2 hold 20, 21 and 22.
    EXPECT_EQ(current().first, 1);
    // With a search, the next and previous ones are reached too.
    EXPECT_EQ(Walk(9), (QStringList{"btnPriReg", "btnUltReg", "btnBorReg", "btnIrReg", "btnIrSig",
                                    "btnIrAnt", "btnCamCodNom", "btnRest", "gridDatos"}));
    // "&Principio": each search starts again at the first record.
    pressButton(QStringLiteral("btnIrSig"));
    // Next finds row 1 again, because the search starts over from record 0 and not from the
    // current row.
    EXPECT_EQ(current().first, 1);

    pressButton(QStringLiteral("btnCamCodNom"));
    // Pressing btnCamCodNom turns on code names in the grid model.
    EXPECT_TRUE(grid.Model()->ShowCodeNames());
    pressButton(QStringLiteral("btnRest"));
    // btnRest clears the search condition.
    EXPECT_TRUE(grid.SearchCondition().isEmpty());

    // The message box is answered No in advance, so the deletion is refused and the count stays at
    // 3.
    boxes.Answer(vexaldrin::IdNo);
    pressButton(QStringLiteral("btnBorReg"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Borrar registro"));
    EXPECT_EQ(StudyRecordCount(), 3);
}

TEST_F(KeyboardReach, TheCalculatorKeepsTheConditionOnTabAndCtrlTabLeadsToEveryControl)
{
    StartOn(3);
    TformRejilla &grid = ShowDataGrid();
    // Records the help files asked for while it exists; they are checked through help.files.
    HelpRecorder help;
    answerer.ExpectAndHandle(kSearchCaption, [&](QWidget *modal) {
        auto *search = qobject_cast<TformIrReg *>(modal);
        ASSERT_NE(search, nullptr);
        TypeKeys(QStringLiteral("EDAD > 20"));
        // This handler is nested inside the search handler, so it is ready when btnCalLog opens
        // the calculator over the search.
        answerer.ExpectAndHandle(QStringLiteral("Calculadora lógica"), [&](QWidget *dialog) {
            auto *calculator = qobject_cast<TformCalLog *>(dialog);
            ASSERT_NE(calculator, nullptr);
            // The calculator opens with focus in the expression, which already holds the search's
            // condition.
            ASSERT_EQ(Focused(), QStringLiteral("MemoExpLog"));
            // The first Tab is text after the condition, which stays whole.
            PressKey(Qt::Key_Tab);
            EXPECT_EQ(calculator->MemoExpLog->toPlainText(), QStringLiteral("EDAD > 20\t"));
            // Backspace removes the inserted tab, so later comparisons see the bare condition.
            PressKey(Qt::Key_Backspace);

            // Ctrl+Tab leads out of the condition; Tab then goes through every control, in the
            // order they stand, and back into the condition.
            PressKey(Qt::Key_Tab, Qt::ControlModifier);
            // The keypad buttons are named by their index in KeypadCaptions, so the expected list
            // follows that count.
            QStringList expected;
            for (int i = 0; i < TformCalLog::KeypadCaptions().size(); ++i)
                expected << QStringLiteral("btnKeypad%1").arg(i);
            expected << "btnBorrar" << "listboxFun" << "listboxVar" << "btnSubCod" << "listboxCod"
                     << "btnAyuda" << "btnAceptar" << "btnCancelar" << "MemoExpLog";
            // Ctrl+Tab already moved focus once, so its target is read first and one Tab fewer is
            // walked to end back at MemoExpLog.
            QStringList reached{Focused()};
            reached += Walk(int(expected.size()) - 1);
            EXPECT_EQ(reached, expected);
            // The Tabs through the controls added nothing to the expression.
            EXPECT_EQ(calculator->MemoExpLog->toPlainText(), QStringLiteral("EDAD > 20"));
            // Ctrl+Shift+Tab from the expression goes backward to the last control.
            PressKey(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(Focused(), QStringLiteral("btnCancelar"));

            // The keypad, a variable and the help, each by its keys; the text takes what they
            // insert at its caret.
            const auto tabTo = [](const QString &name) {
                // At most fifty Tabs; on a failure ASSERT_EQ returns from this lambda.
                for (int i = 0; i < 50 && Focused() != name; ++i)
                    PressKey(Qt::Key_Tab);
                ASSERT_EQ(Focused(), name);
            };
            // From btnCancelar, Tab wraps around to the expression.
            PressKey(Qt::Key_Tab);
            ASSERT_EQ(Focused(), QStringLiteral("MemoExpLog"));
            PressKey(Qt::Key_Tab, Qt::ControlModifier);
            tabTo(QStringLiteral("btnKeypad21"));
            PressKey(Qt::Key_Space); // " Y "
            // After the keypad inserts its text, focus is back in the expression.
            EXPECT_EQ(Focused(), QStringLiteral("MemoExpLog"));
            PressKey(Qt::Key_Tab, Qt::ControlModifier);
            tabTo(QStringLiteral("listboxVar"));
            PressKey(Qt::Key_Down); // SEXO
            // Enter inserts the variable's name and does not accept the dialog.
            PressKey(Qt::Key_Return);
            EXPECT_TRUE(calculator->isVisible()) << "Enter on a variable accepts nothing";
            // The keypad's " Y " and then the name follow the condition at the caret.
            EXPECT_EQ(calculator->MemoExpLog->toPlainText(), QStringLiteral("EDAD > 20 Y SEXO"));
            EXPECT_EQ(Focused(), QStringLiteral("MemoExpLog"));
            PressKey(Qt::Key_Tab, Qt::ControlModifier);
            tabTo(QStringLiteral("btnAyuda"));
            PressKey(Qt::Key_Space);
            // Help asks for kvthlp.html in the install directory.
            EXPECT_EQ(help.files, QStringList{InstallDir + QStringLiteral("kvthlp.html")});
            // Escape closes the calculator and returns to the search handler.
            PressKey(Qt::Key_Escape);
        });
        PressKey(Qt::Key_Tab); // "Calculadora lógica"
        ASSERT_EQ(Focused(), QStringLiteral("btnCalLog"));
        PressKey(Qt::Key_Space);
        // Escape closes the search without accepting, so the grid's condition stays empty.
        PressKey(Qt::Key_Escape);
    });
    // Four Tabs from the grid view pass btnPriReg, btnUltReg and btnBorReg to reach btnIrReg, the
    // order used when there is no search.
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(Focused(), QStringLiteral("btnIrReg"));
    PressKey(Qt::Key_Space);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(grid.SearchCondition().isEmpty());
}

TEST_F(KeyboardReach, CtrlTabInTheRecordSearchOverTheGridSwitchesNoChildWindowBehindIt)
{
    StartOn(3);
    TformRejilla &grid = ShowDataGrid();
    QMdiSubWindow *gridWindow = ActiveChild();
    ASSERT_NE(gridWindow, nullptr);
    ASSERT_EQ(gridWindow->widget(), &grid);
    // With at least two child windows, a Ctrl+Tab that reached the MDI area would have another
    // window to switch to.
    ASSERT_GE(m_window->MdiArea()->subWindowList().size(), 2);
    answerer.ExpectAndHandle(kSearchCaption, [&](QWidget *modal) {
        auto *dialog = qobject_cast<TformIrReg *>(modal);
        ASSERT_NE(dialog, nullptr);
        // Ctrl+Tab and then Ctrl+Shift+Tab; the wait and Settle give any switch time to happen
        // before the checks.
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                      Qt::ControlModifier | Qt::ShiftModifier}) {
            PressKey(Qt::Key_Tab, modifiers);
            QTest::qWait(50);
            Settle();
            EXPECT_EQ(ActiveChild(), gridWindow);
            EXPECT_EQ(QApplication::activeModalWidget(), dialog);
            // Focus also stays in the condition.
            EXPECT_EQ(QApplication::focusWidget(), dialog->memoCon);
        }
        PressKey(Qt::Key_Escape);
    });
    grid.Button("btnIrReg")->click();
    Settle();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(ActiveChild(), gridWindow);
}

TEST_F(KeyboardReach, CtrlTabInAnyModalWindowOverTheGridSwitchesNothingAndReachesTheWindow)
{
    StartOn(3);
    TformRejilla &grid = ShowDataGrid();
    QMdiSubWindow *gridWindow = ActiveChild();
    ASSERT_NE(gridWindow, nullptr);
    ASSERT_GE(m_window->MdiArea()->subWindowList().size(), 2);
    // A window of the grid's that no other form prepared: the main window alone decides.
    QDialog dialog(&grid);
    dialog.setWindowTitle(QStringLiteral("Ventana modal"));
    auto *edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("texto"));
    QStringList keysSeen;
    // Event filter on the text editor that notes each Tab pressed with Ctrl; returning false lets
    // the key go on.
    struct KeyNotes : QObject
    {
        QStringList *seen;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress) {
                const auto *key = static_cast<QKeyEvent *>(event);
                if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier))
                    seen->append(QStringLiteral("Ctrl+Tab"));
            }
            return false;
        }
    } notes;
    notes.seen = &keysSeen;
    edit->installEventFilter(&notes);
    // Runs once exec shows the dialog; reject ends exec.
    answerer.ExpectAndHandle(QStringLiteral("Ventana modal"), [&](QWidget *) {
        edit->setFocus();
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                      Qt::ControlModifier | Qt::ShiftModifier}) {
            PressKey(Qt::Key_Tab, modifiers);
            QTest::qWait(50);
            Settle();
            EXPECT_EQ(ActiveChild(), gridWindow);
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        }
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(ActiveChild(), gridWindow);
    // Two notes, one per combination, because the filter does not check Shift.
    EXPECT_EQ(keysSeen, (QStringList{"Ctrl+Tab", "Ctrl+Tab"})) << "the keys reach the window";
}

TEST_F(KeyboardReach, CtrlTabInAnEntryFormOpenedFromTheGridSwitchesNoChildWindowBehindIt)
{
    StartOn(3);
    TformRejilla &grid = ShowDataGrid();
    QMdiSubWindow *gridWindow = ActiveChild();
    ASSERT_NE(gridWindow, nullptr);
    answerer.ExpectAndHandle(kEntryCaption, [&](QWidget *modal) {
        auto *form = dynamic_cast<TEntryFormBase *>(modal);
        ASSERT_NE(form, nullptr);
        // The entry form opens with its editor focused.
        ASSERT_EQ(QApplication::focusWidget(), form->memoDatos);
        PressKey(Qt::Key_Tab, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(ActiveChild(), gridWindow);
        EXPECT_EQ(QApplication::focusWidget(), form->memoDatos);
        PressKey(Qt::Key_Escape);
    });
    QAbstractItemView *view = grid.View();
    // Centre of the cell at row 1, column 0.
    const QPoint cell = view->visualRect(view->model()->index(1, 0)).center();
    // A double click on the first variable of the second record opens the form there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    Settle();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(ActiveChild(), gridWindow);
}

TEST_F(KeyboardReach, TabInTheGridEntryFormGoesFromTheEditorThroughEveryButtonAndBack)
{
    StartOn(3);
    InModifyForm([&](TEntryFormBase &form) {
        PressKey(Qt::Key_PageDown); // the second record: every record move is open
        ASSERT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
        ASSERT_EQ(Focused(), QStringLiteral("memoDatos"));
        const QStringList buttons{"btnPriReg", "btnRegAnt",  "btnRegSig",  "btnUltReg",
                                  "btnNueReg", "btnBorReg",  "btnProVar",  "btnIrReg",
                                  "btnAyuda",  "btnAceptar", "btnCancelar"};
        // Eleven buttons and then the return to memoDatos make twelve presses.
        EXPECT_EQ(Walk(12), buttons + QStringList{"memoDatos"});
        EXPECT_EQ(form.Session().CurrentRow(), 0) << "the row stays";
        EXPECT_EQ(Walk(2, Qt::ShiftModifier), (QStringList{"btnCancelar", "btnAceptar"}));
        // A button reached by Tab is pressed by Space; the editor has the keys again.
        Walk(7, Qt::ShiftModifier);
        ASSERT_EQ(Focused(), QStringLiteral("btnRegSig"));
        PressKey(Qt::Key_Space);
        // btnRegSig moves from record 2 to record 3 of 3.
        EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
        EXPECT_EQ(Focused(), QStringLiteral("memoDatos"));
        // From the combo of a text with codes the same way.
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_Return);
        const QString combo = Focused();
        ASSERT_TRUE(combo.startsWith(QLatin1String("Combodatos")));
        // On the last record there is no record after it to go to.
        EXPECT_EQ(Walk(10),
                  (QStringList{"btnPriReg", "btnRegAnt", "btnNueReg", "btnBorReg", "btnProVar",
                               "btnIrReg", "btnAyuda", "btnAceptar", "btnCancelar", combo}));
        PressKey(Qt::Key_Escape);
    });
}

TEST_F(KeyboardReach, TabInThePageEntryFormWalksTheFieldsThenEveryButtonAndBack)
{
    // Recording type 1 gives the page form.
    StartOn(1);
    InModifyForm([&](TEntryFormBase &form) {
        ASSERT_NE(dynamic_cast<TFormRegDatNuevo *>(&form), nullptr);
        PressKey(Qt::Key_PageDown);
        ASSERT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
        ASSERT_EQ(Focused(), QStringLiteral("memoDatos:EDAD"));
        // Typed but not accepted: Tab leaves the value as it is, as a click on another field.
        TypeKeys(QStringLiteral("7"));
        const QStringList buttons{"btnPriReg",    "btnRegAnt", "btnRegSig",  "btnUltReg",
                                  "btnNueReg",    "btnBorReg", "btnProVar",  "btnIrReg",
                                  "btnCalTamGra", "btnAyuda",  "btnAceptar", "btnCancelar"};
        const QStringList fields{"memoDatos:SEXO", "memoDatos:NOMBRE", "memoDatos:NUMCUEST"};
        // The three other fields, twelve buttons and EDAD again make sixteen presses.
        EXPECT_EQ(Walk(16), fields + buttons + QStringList{"memoDatos:EDAD"});
        EXPECT_EQ(Walk(3, Qt::ShiftModifier),
                  (QStringList{"btnCancelar", "btnAceptar", "btnAyuda"}));
        EXPECT_EQ(Walk(4),
                  (QStringList{"btnAceptar", "btnCancelar", "memoDatos:EDAD", "memoDatos:SEXO"}));
        // Shift+Tab goes from SEXO to EDAD, then from EDAD out to the last button.
        EXPECT_EQ(Walk(2, Qt::ShiftModifier), (QStringList{"memoDatos:EDAD", "btnCancelar"}));
        // Tab goes back into EDAD, which shows 21 because the typed 7 was never accepted.
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(form.memoDatos->text(), QStringLiteral("21")) << "the stored value";
        PressKey(Qt::Key_Escape);
    });
    // Escape left the stored value of record 1 at 21.
    EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("21"));
}

TEST_F(KeyboardReach, TabInThePageVerificationWalksTheChosenFieldsTheLocatePanelAndTheButtons)
{
    StartOn(1);
    // All four variables are chosen to verify, so all four fields are walked.
    ExpectEveryVariableChosenToVerify();
    answerer.ExpectAndHandle(kPageVerificationCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(Focused(), QStringLiteral("memoDatos:EDAD"));
        // The fields, the panel that locates records, the record buttons and "&Cerrar".
        EXPECT_EQ(Walk(17),
                  (QStringList{"memoDatos:SEXO", "memoDatos:NOMBRE", "memoDatos:NUMCUEST",
                               "editVarLoc", "botoLoc", "botoValPri", "botoValAnt", "botoValSeg",
                               "botoValUlt", "btnPriReg", "btnRegAnt", "btnRegSig", "btnUltReg",
                               "btnProVar", "btnAyuda", "btnAceptar", "memoDatos:EDAD"}));
        // Alt+C presses "&Cerrar", which ends the verification.
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    // Ctrl+V opens page verification from the main window; the handler above answers its window.
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
}

} // namespace
