// Record entry as the operator does it: the program started on a study file, the entry form
// opened from the main window by its shortcut, and every key sent where the keyboard sends it
// (an open list of the combo takes the keys while it is open).

#include "EntryFromMainWindow.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/SoundRecorder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace vexaldrin::test;

namespace {

const QString kFormCaption = kEntryFormCaption;
const QString kCodeListCaption = QStringLiteral("Lista de códigos");

enum Var { NUMREG, MARCA, CITA, IMPORTE, TIPO, NOTA, FEC_GRAB };

// A short shop survey: NUMREG numbers the records, MARCA is a text with the codes SEAT and FIAT
// (typed in the grid form's combo), CITA a date and time, IMPORTE an amount with two decimals,
// TIPO a categorical (keyed on the keypad when keypadTipo), NOTA a text of five characters;
// FEC_GRAB the recording date. Fields end by Enter only, never by their length.
void BuildShop(TEstudi &study, int recordingType, bool keypadTipo = false)
{
    auto add = [&](const char *name, int kind) {
        const int index = study.AddVariable(QString::fromLatin1(name), kind);
        EXPECT_GE(index, 0) << name;
        return study.VariableAt(index);
    };
    add("NUMREG", VarKind::Orden);
    TVariable *marca = add("MARCA", VarKind::Alfanumerica);
    marca->Length1 = 10;
    marca->AddCode(QStringLiteral("Seat"), QStringLiteral("\"SEAT\""));
    marca->AddCode(QStringLiteral("Fiat"), QStringLiteral("\"FIAT\""));
    add("CITA", VarKind::FechaHora);
    TVariable *amount = add("IMPORTE", VarKind::NumMet);
    amount->SetDecimals(2);
    TVariable *type = add("TIPO", VarKind::CatNom);
    type->AddCode(QStringLiteral("Sí"), QStringLiteral("1"));
    type->AddCode(QStringLiteral("No"), QStringLiteral("2"));
    type->RecordingType = keypadTipo ? 1 : 0;
    add("NOTA", VarKind::Alfanumerica)->Length1 = 5;
    add("FEC_GRAB", VarKind::FecGrab);
    for (int v = 0; v < study.VariableCount(); ++v)
        study.VariableAt(v)->RecordingField = 30;
    study.Properties().TipusGrav = std::uint8_t(recordingType);
}

TEST_F(EntryFromMainWindow, TheGridCombosEscapeF2AndAltDownActAsInTheOtherEditors)
{
    StartOn([](TEstudi &study) { BuildShop(study, 3); });
    InNewRecordsForm([&](TEntryFormBase &form) {
        auto &grid = dynamic_cast<TformRegDat &>(form);
        ASSERT_TRUE(grid.Combodatos->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), grid.Combodatos);
        // F2 and a modifier alone do nothing here.
        PressKey(Qt::Key_F2);
        PressKey(Qt::Key_Shift);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(EditorText(), QString());
        // Alt+Down opens the code list; Escape there closes it without a choice.
        answerer.ExpectAndHandle(kCodeListCaption, [](QWidget *) { PressKey(Qt::Key_Escape); });
        PressKey(Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(EditorText(), QString());
        EXPECT_EQ(QApplication::focusWidget(), grid.Combodatos);
        // Nothing typed: Escape closes the form at once.
        PressKey(Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(StudyRecordCount(), 0);

    InNewRecordsForm([&](TEntryFormBase &form) {
        answerer.ExpectAndHandle(kCodeListCaption, [](QWidget *) {
            PressKey(Qt::Key_End);
            PressKey(Qt::Key_Return);
        });
        PressKey(Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(EditorText(), QStringLiteral("FIAT"));
        PressKey(Qt::Key_Return); // collects the value
        PressKey(Qt::Key_Return); // ends the list
        EXPECT_EQ(Shown(form, MARCA), QStringLiteral("FIAT"));
        EXPECT_EQ(CurrentName(form), QStringLiteral("CITA"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
    EXPECT_EQ(StudyRecordCount(), 0);
}

TEST_F(EntryFromMainWindow, TypingIntoTheGridsComboDropsItsListDownWhileTheTypingGoesOn)
{
    StartOn([](TEstudi &study) { BuildShop(study, 3); });
    InNewRecordsForm([&](TEntryFormBase &form) {
        auto &grid = dynamic_cast<TformRegDat &>(form);
        TypeKeys(QStringLiteral("s"));
        auto *list = qobject_cast<QAbstractItemView *>(QApplication::activePopupWidget());
        ASSERT_NE(list, nullptr) << "the list dropped down";
        EXPECT_EQ(list, grid.ComboList()->popup());
        ASSERT_EQ(list->model()->rowCount(), 2);
        EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("SEAT"));
        EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("FIAT"));
        TypeKeys(QStringLiteral("ea"));
        EXPECT_EQ(EditorText(), QStringLiteral("sea"));
        // Escape closes the list only; Enter takes what was typed and the list goes.
        PressKey(Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(form.isVisible());
        PressKey(Qt::Key_Return);
        EXPECT_EQ(EditorText(), QString());
        EXPECT_EQ(grid.Session().ComboCodeNames(grid.Session().CurrentRow()), QStringLiteral("sea"));

        // Down in the dropped list picks the item that matches, Enter takes it.
        TypeKeys(QStringLiteral("F"));
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        PressKey(Qt::Key_Down);
        EXPECT_EQ(EditorText(), QStringLiteral("FIAT"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Shown(form, MARCA), QStringLiteral("sea;FIAT"));
        EXPECT_EQ(CurrentName(form), QStringLiteral("CITA"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
    });
}

TEST_F(EntryFromMainWindow, ADateAndTimeIsKeyedInItsCompactFormsAndEachRecordGetsTheNextNumber)
{
    for (int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) { BuildShop(study, recordingType); });
        InNewRecordsForm([&](TEntryFormBase &form) {
            PressKey(Qt::Key_Return);
            ASSERT_EQ(CurrentName(form), QStringLiteral("CITA"));
            TypeKeys(QStringLiteral("12052024 1230"));
            EXPECT_EQ(EditorText(), QStringLiteral("12052024 1230"));
            PressKey(Qt::Key_Return);
            EXPECT_EQ(Shown(form, CITA), QStringLiteral("12/05/2024 12:30:00"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("IMPORTE"));
            TypeKeys(QStringLiteral("12"));
            PressKey(Qt::Key_Return);
            TypeKeys(QStringLiteral("1"));
            PressKey(Qt::Key_Return);
            TypeKeys(QStringLiteral("ok"));
            // The last row: the record is stored, without a box, and the next one shown.
            PressKey(Qt::Key_Return);
            EXPECT_EQ(StudyRecordCount(), 1);
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/1"));
            // A second record, every field left empty.
            for (int field = 0; field < 5; ++field)
                PressKey(Qt::Key_Return);
            EXPECT_EQ(StudyRecordCount(), 2);
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
        ASSERT_EQ(StudyRecordCount(), 2);
        // The cell holds the date and the time (its text shows the date alone).
        vexaldrin::TDateTime typed = 0;
        ASSERT_TRUE(vexaldrin::TryStrToDateTime(QStringLiteral("12/05/2024 12:30:00"), typed));
        EXPECT_DOUBLE_EQ(CurrentStudy()->GetCellNumber(0, CITA), typed);
        EXPECT_EQ(StudyCellText(0, IMPORTE), QStringLiteral("12"));
        EXPECT_EQ(StudyCellText(0, NOTA), QStringLiteral("ok"));
        EXPECT_EQ(StudyCellText(0, NUMREG), QStringLiteral("1"));
        EXPECT_EQ(StudyCellText(1, NUMREG), QStringLiteral("2"));
        m_window.reset();
    }
}

TEST_F(EntryFromMainWindow, EscapeOrCancelWithTypedValuesAsksFirstAndNoKeepsTheFormOnItsRow)
{
    StartOn([](TEstudi &study) { BuildShop(study, 1); });
    InNewRecordsForm([&](TEntryFormBase &form) {
        TypeKeys(QStringLiteral("SEAT"));
        PressKey(Qt::Key_Return);
        ASSERT_EQ(CurrentName(form), QStringLiteral("CITA"));
        QWidget *editor = QApplication::focusWidget();
        boxes.Answer(vexaldrin::IdNo);
        PressKey(Qt::Key_Escape);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
        EXPECT_EQ(boxes.Last().caption, kFormCaption);
        EXPECT_EQ(boxes.Last().flags & vexaldrin::box::ButtonsMask, vexaldrin::box::ButtonsYesNo);
        EXPECT_EQ(boxes.Last().flags & vexaldrin::box::DefaultMask, vexaldrin::box::DefaultButton2);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(CurrentName(form), QStringLiteral("CITA"));
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(Shown(form, MARCA), QStringLiteral("SEAT"));

        // "&Cancelar" by its key asks the same; Yes leaves without storing.
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(StudyRecordCount(), 0);

    // A value typed and not yet accepted counts too; nothing typed closes without a word.
    InNewRecordsForm([&](TEntryFormBase &form) {
        TypeKeys(QStringLiteral("SE"));
        boxes.Answer(vexaldrin::IdNo);
        PressKey(Qt::Key_Escape);
        EXPECT_EQ(boxes.Boxes().size(), 3u);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(EditorText(), QStringLiteral("SE"));
        PressKey(Qt::Key_Backspace);
        PressKey(Qt::Key_Backspace);
        PressKey(Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST_F(EntryFromMainWindow, PastedTextIsHeldToTheFieldsTypingLengthInBothForms)
{
    for (int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) { BuildShop(study, recordingType); });
        InNewRecordsForm([&](TEntryFormBase &form) {
            // MARCA takes ten characters, in the grid form's combo too.
            QGuiApplication::clipboard()->setText(QStringLiteral("ABCDEFGHIJKLMNO"));
            PressKey(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(EditorText(), QStringLiteral("ABCDEFGHIJ"));
            PressKey(Qt::Key_Return);
            if (recordingType == 3)
                PressKey(Qt::Key_Return); // ends the combo's list
            EXPECT_EQ(Shown(form, MARCA), QStringLiteral("ABCDEFGHIJ"));
            for (int field = 0; field < 3; ++field)
                PressKey(Qt::Key_Return);
            ASSERT_EQ(CurrentName(form), QStringLiteral("NOTA"));
            TypeKeys(QStringLiteral("xy"));
            PressKey(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(EditorText(), QStringLiteral("xyABC"));
            PressKey(Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(EditorText(), QStringLiteral("xyABC"));
            // The context menu's paste over a selection: what fits in its place.
            PressKey(Qt::Key_Home, Qt::ShiftModifier);
            PasteWithContextMenu();
            EXPECT_EQ(EditorText(), QStringLiteral("ABCDE"));
            boxes.Answer(vexaldrin::IdYes);
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        });
        m_window.reset();
    }
}

TEST_F(EntryFromMainWindow, TheKeypadsDecimalKeyTypesTheRegionalSeparatorInANumericField)
{
    for (const bool columnCodes : {false, true}) {
        SCOPED_TRACE(columnCodes);
        CalcCentreMode = false;
        StartOn([](TEstudi &study) { BuildShop(study, 1, true); },
                columnCodes ? QStringList{QStringLiteral("-CC-")} : QStringList{});
        InNewRecordsForm([&](TEntryFormBase &form) {
            PressKey(Qt::Key_Return);
            PressKey(Qt::Key_Return);
            ASSERT_EQ(CurrentName(form), QStringLiteral("IMPORTE"));
            TypeKeys(QStringLiteral("12"));
            PressKey(Qt::Key_Period, Qt::KeypadModifier);
            TypeKeys(QStringLiteral("5"));
            EXPECT_EQ(EditorText(), QStringLiteral("12,5"));
            PressKey(Qt::Key_Return);
            EXPECT_EQ(Shown(form, IMPORTE), QStringLiteral("12,5"));
            // The "." of the main keyboard stays a "."; under column-code keying a keypad
            // field takes the decimal key as the next group.
            TypeKeys(QStringLiteral("."));
            PressKey(Qt::Key_Period, Qt::KeypadModifier);
            EXPECT_EQ(EditorText(), columnCodes ? QStringLiteral(";;") : QStringLiteral(".."));
            boxes.Answer(vexaldrin::IdYes);
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        });
        m_window.reset();
    }
}

TEST_F(EntryFromMainWindow, PageLayoutsPlaceNamesBoxesAndValueLabelsByTheWidthOfTheirTexts)
{
    const QString longName = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        StartOn([&](TEstudi &study) {
            BuildShop(study, layout);
            const int wide = study.AddVariable(longName, VarKind::CatNom);
            study.VariableAt(wide)->AddCode(QStringLiteral("Uno"), QStringLiteral("1"));
            const int remarks = study.AddVariable(QStringLiteral("OBSERVACIONES"), VarKind::Alfanumerica);
            study.VariableAt(remarks)->Length1 = 60;
        });
        InNewRecordsForm([&](TEntryFormBase &form) {
            auto &page = dynamic_cast<TFormRegDatNuevo &>(form);
            QWidget *sheet = page.Pagina->widget();
            const QList<QLabel *> labels = sheet->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            int widestBoxRight = 0;
            for (int field = 0; field < page.FieldCount(); ++field)
                widestBoxRight = std::max(widestBoxRight, page.EditBox(field)->geometry().right());
            for (int field = 0; field < page.FieldCount(); ++field) {
                const QString name =
                    CurrentStudy()->VariableAt(page.Session().RowVariable(field))->GetName();
                const QRect box = page.EditBox(field)->geometry();
                const QLabel *nameLabel = nullptr;
                for (const QLabel *label : labels)
                    if (label->text() == name && label->geometry().bottom() >= box.top() &&
                        label->geometry().top() <= box.bottom())
                        nameLabel = label;
                ASSERT_NE(nameLabel, nullptr) << name.toStdString();
                const int textRight =
                    nameLabel->x() + QFontMetrics(nameLabel->font()).horizontalAdvance(name);
                EXPECT_LT(textRight, box.left()) << name.toStdString();
                if (layout != 0) {
                    EXPECT_GT(page.ValueLabel(field)->x(), widestBoxRight) << name.toStdString();
                }
                // A date and time shows whole in its box.
                if (page.Session().RowVariable(field) == CITA) {
                    EXPECT_GT(box.width(), QFontMetrics(page.memoDatos->font())
                                               .horizontalAdvance(QStringLiteral("12/05/2024 12:30:00")));
                }
            }
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        });
        m_window.reset();
    }
}

} // namespace
