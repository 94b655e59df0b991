// Text the study file cannot hold, as an operator types or pastes it into a record value: the
// program started on a study file, each form opened from the main window, every key sent where
// the keyboard sends it. Characters outside the file's code page are refused with the reason
// where they arrive, so that what the forms and the grid show is what the file keeps.

#include "app/StudyFileText.h"
#include "FormsFromMainWindow.h"
#include "OperatorKeys.h"
#include "app/EntryForm.h"
#include "app/FRPrinc.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "model/kinds/Variable.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/support/Globals.h"
#include "platform/MessageBoxes.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace vexaldrin::test;

namespace {

const QString kGridVerificationCaption = QStringLiteral("Verificar datos");
const QString kPageVerificationCaption = QStringLiteral("Verificación de datos");
const QString kConditionCaption = QStringLiteral("Condición de los registros a verificar");
const QString kRefusalCaption = QStringLiteral("Introducir datos");

QString RefusalText(const QString &characters)
{
    return QStringLiteral("No se han escrito los caracteres \"") + characters +
           QStringLiteral("\": el archivo del estudio solo guarda los caracteres de Europa "
                          "occidental (Windows-1252).");
}

enum Var
{
    OBSERV,
    MARCA,
    NUMCUEST
};

// How a text reaches the editor.
enum class Way
{
    Typed,    // a key that types it
    CtrlV,       // pasted with Ctrl+V
    ShiftIns,    // pasted with Shift+Insert
    ContextMenu, // pasted with the context menu's paste item
    Composed, // committed by an input method
    Dropped,  // dragged onto the editor and dropped
};

struct Arrival
{
    Way way;
    const char *name;
    QString text;
    QString refused; // the characters the box names
};

const Arrival kArrivals[] = {
    {Way::Typed, "typed", QStringLiteral("Ω"), QStringLiteral("Ω")},
    {Way::Typed, "typed beyond 16 bits", QString::fromUcs4(U"\U0001F600"),
     QString::fromUcs4(U"\U0001F600")},
    {Way::CtrlV, "Ctrl+V", QStringLiteral("Ωmega ≠ x Ω"), QStringLiteral("Ω≠")},
    {Way::ShiftIns, "Shift+Insert", QStringLiteral("€ ≤ 5"), QStringLiteral("≤")},
    {Way::ContextMenu, "context menu", QStringLiteral("Ωmega ≠ x"), QStringLiteral("Ω≠")},
    {Way::Composed, "input method", QStringLiteral("中文"), QStringLiteral("中文")},
    {Way::Dropped, "dropped", QStringLiteral("x ≠ y"), QStringLiteral("≠")},
};

// The line edit the keyboard types into: the focus widget, or a combo's own line edit.
QLineEdit *TypingEdit()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->lineEdit();
    return qobject_cast<QLineEdit *>(focus);
}

void Deliver(const Arrival &arrival)
{
    switch (arrival.way) {
    case Way::Typed: {
        // One key, one character: a character beyond 16 bits comes in one key's text.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::sendKeyEvent(QTest::Press, focus, Qt::Key_unknown, arrival.text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, focus, Qt::Key_unknown, arrival.text, Qt::NoModifier);
        Settle();
        break;
    }
    case Way::CtrlV:
        QGuiApplication::clipboard()->setText(arrival.text);
        PressKey(Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftIns:
        QGuiApplication::clipboard()->setText(arrival.text);
        PressKey(Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::ContextMenu:
        QGuiApplication::clipboard()->setText(arrival.text);
        PasteWithContextMenu();
        break;
    case Way::Composed: {
        QInputMethodEvent composed;
        composed.setCommitString(arrival.text);
        QApplication::sendEvent(QApplication::focusWidget(), &composed);
        Settle();
        break;
    }
    case Way::Dropped: {
        QLineEdit *edit = TypingEdit();
        ASSERT_NE(edit, nullptr);
        QMimeData data;
        data.setText(arrival.text);
        const QPoint at = edit->rect().center();
        // The drag comes in, moves over the editor and is let go there.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        Settle();
        break;
    }
    }
}

class StudyFileText : public FormsFromMainWindow
{
protected:
    // OBSERV, a text; MARCA, a text with the codes SEAT and FIAT; NUMCUEST, the questionnaire
    // number; logical variables (which have no row in the forms) pad the study to `variables`.
    // Two stored records, both with OBSERV "abc".
    void StartOn(int recordingType, int variables = 3)
    {
        FormsFromMainWindow::StartOn([=](TEstudi &study) {
            study.AddVariable(QStringLiteral("OBSERV"), VarKind::Alfanumerica);
            study.VariableAt(OBSERV)->Length1 = 30;
            study.AddVariable(QStringLiteral("MARCA"), VarKind::Alfanumerica);
            study.VariableAt(MARCA)->Length1 = 30;
            study.VariableAt(MARCA)->AddCode(QStringLiteral("Seat"), QStringLiteral("\"SEAT\""));
            study.VariableAt(MARCA)->AddCode(QStringLiteral("Fiat"), QStringLiteral("\"FIAT\""));
            study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
            while (study.VariableCount() < variables)
                study.AddVariable(QStringLiteral("L%1").arg(study.VariableCount()),
                                  VarKind::Booleana);
            for (const char *number : {"1", "2"}) {
                const int record = study.AppendRecord(false);
                study.SetCellText(record, OBSERV, QStringLiteral("abc"));
                study.SetCellText(record, NUMCUEST, QString::fromLatin1(number));
            }
            for (int v = 0; v < study.VariableCount(); ++v)
                study.VariableAt(v)->RecordingField = 30;
            study.Properties().TipusGrav = std::uint8_t(recordingType);
            study.Properties().VerifyShowStored = 1;
        });
    }

    // Each way of arrival in the editor that has the keys, between "ab" typed before and "c"
    // typed after: the box names the refused characters, the editor keeps what it held.
    void ExpectEachArrivalRefused()
    {
        for (const Arrival &arrival : kArrivals) {
            SCOPED_TRACE(arrival.name);
            boxes.Clear();
            ASSERT_EQ(EditorText(), QStringLiteral("ab"));
            Deliver(arrival);
            ASSERT_EQ(boxes.Boxes().size(), 1u) << EditorText().toStdString();
            EXPECT_EQ(boxes.Last().caption, kRefusalCaption);
            EXPECT_EQ(boxes.Last().text, RefusalText(arrival.refused));
            EXPECT_EQ(EditorText(), QStringLiteral("ab"));
        }
        boxes.Clear();
        TypeKeys(QStringLiteral("c"));
        EXPECT_EQ(EditorText(), QStringLiteral("abc"));
    }
};

TEST_F(StudyFileText, TheGridEntryFormsEditorRefusesCharactersTheFileCannotHold)
{
    StartOn(3);
    InNewRecordsForm([&](TEntryFormBase &form) {
        ASSERT_EQ(QApplication::focusWidget(), form.memoDatos);
        TypeKeys(QStringLiteral("ab"));
        ExpectEachArrivalRefused();
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Shown(form, OBSERV), QStringLiteral("abc"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
    });
}

TEST_F(StudyFileText, TheGridEntryFormsComboRefusesCharactersTheFileCannotHold)
{
    StartOn(3);
    InNewRecordsForm([&](TEntryFormBase &form) {
        auto &grid = dynamic_cast<TformRegDat &>(form);
        PressKey(Qt::Key_Return); // OBSERV left empty
        ASSERT_TRUE(grid.Combodatos->isVisible());
        TypeKeys(QStringLiteral("ab"));
        PressKey(Qt::Key_Escape); // the list the typing dropped down
        ExpectEachArrivalRefused();
        PressKey(Qt::Key_Escape);
        PressKey(Qt::Key_Return); // collects the value
        PressKey(Qt::Key_Return); // ends the list
        EXPECT_EQ(Shown(form, MARCA), QStringLiteral("abc"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
    });
}

TEST_F(StudyFileText, ThePageEntryFormsEditorRefusesCharactersTheFileCannotHold)
{
    StartOn(1);
    InNewRecordsForm([&](TEntryFormBase &form) {
        ASSERT_NE(dynamic_cast<TFormRegDatNuevo *>(&form), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), form.memoDatos);
        TypeKeys(QStringLiteral("ab"));
        ExpectEachArrivalRefused();
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Shown(form, OBSERV), QStringLiteral("abc"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
    });
}

TEST_F(StudyFileText, TheGridVerificationFormsEditorRefusesCharactersTheFileCannotHold)
{
    StartOn(3, 501);
    answerer.ExpectAndHandle(kConditionCaption, [](QWidget *) {
        TypeKeys(QStringLiteral("NUMCUEST > 0"));
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    answerer.ExpectAndHandle(kGridVerificationCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TformRegDat *>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), form->memoDatos);
        TypeKeys(QStringLiteral("ab"));
        ExpectEachArrivalRefused();
        PressKey(Qt::Key_Return); // the stored value: no difference
        EXPECT_EQ(Shown(*form, OBSERV), QStringLiteral("abc"));
        PressKey(Qt::Key_A, Qt::AltModifier);
    });
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(StudyCellText(0, OBSERV), QStringLiteral("abc"));
}

TEST_F(StudyFileText, ThePageVerificationFormsEditorRefusesCharactersTheFileCannotHold)
{
    StartOn(1);
    ExpectEveryVariableChosenToVerify();
    answerer.ExpectAndHandle(kPageVerificationCaption, [&](QWidget *modal) {
        auto *form = qobject_cast<TFormRegDatNuevo *>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), form->memoDatos);
        TypeKeys(QStringLiteral("ab"));
        ExpectEachArrivalRefused();
        PressKey(Qt::Key_Return); // the stored value: no difference
        EXPECT_EQ(Shown(*form, OBSERV), QStringLiteral("abc"));
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(StudyCellText(0, OBSERV), QStringLiteral("abc"));
}

// What the operator sees is what the file keeps: the characters the file cannot hold never
// reach the record, and the record reads back from the saved file as it was shown.
TEST_F(StudyFileText, ARecordTypedWithForeignCharactersReadsBackFromTheFileAsItWasShown)
{
    StartOn(3);
    InNewRecordsForm([&](TEntryFormBase &form) {
        TypeKeys(QStringLiteral("Ωmega ≠ x"));
        EXPECT_EQ(EditorText(), QStringLiteral("mega  x"));
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_Return); // MARCA
        PressKey(Qt::Key_Return); // ends MARCA's list
        TypeKeys(QStringLiteral("3"));
        PressKey(Qt::Key_Return); // the record is stored, the next new one shown
        EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("4/3"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
    });
    QStringList refusals;
    for (const RecordedBox &box : boxes.Boxes())
        if (box.caption == kRefusalCaption)
            refusals << box.text;
    EXPECT_EQ(refusals,
              (QStringList{RefusalText(QStringLiteral("Ω")), RefusalText(QStringLiteral("≠"))}));
    ASSERT_EQ(StudyRecordCount(), 3);
    EXPECT_EQ(StudyCellText(2, OBSERV), QStringLiteral("mega  x"));
    const QString file = CurrentStudy()->FilePath();
    PressKey(Qt::Key_G, Qt::ControlModifier);
    TEstudi reread;
    ASSERT_TRUE(reread.Open(file, true, false));
    EXPECT_EQ(reread.GetCellText(2, OBSERV), QStringLiteral("mega  x"));
}

TEST(StudyFileCharacters, AreThoseOutsideTheCodePageEachOnceInOrder)
{
    const struct
    {
        QString text;
        QString refused;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Año 2024: 5 € «sí» — ‰ Œ ž"), QString()},
        {QStringLiteral("Ωmega ≠ x Ω"), QStringLiteral("Ω≠")},
        {QString::fromUcs4(U"a\U0001F600b\U0001F600"), QString::fromUcs4(U"\U0001F600")},
        {QStringLiteral("中文中"), QStringLiteral("中文")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CharactersTheStudyFileCannotHold(c.text), c.refused) << c.text.toStdString();
}

} // namespace
