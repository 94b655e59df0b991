// What the entry forms keep and store, as the operator keys from the main window: records that
// store themselves, values carried to another record, refused values, leaving a typed new
// record, the keypad column, the value labels of added codes, the list separator of added codes,
// the recording date and time, and the code list's empty choice.

#include "EntryFromMainWindow.h"
#include "app/FRCodErr.h"
#include "app/FRIrReg.h"
#include "app/FRLisCod.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableFisica.h"
#include "model/rules/ValueText.h"
#include "model/study/Propietats.h"
#include "model/study/StudyDefinitions.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QTest>

using namespace vexaldrin::test;

namespace {

// Caption of the code list dialog: every test that opens the list with Alt+Down first registers a
// handler under this caption with the answerer, so the handler runs while the list is open.
const QString kCodeListCaption = QStringLiteral("Lista de códigos");

// Adds a variable by its Latin-1 name and kind, then gives it one code per entry of `codes`; for
// example {1, 2} adds codes "1" and "2" labelled "Código 1" and "Código 2". Returns the variable
// so callers can set its length, default or further codes.
TVariable *AddVariable(TEstudi &study, const char *name, int kind,
                       const std::vector<int> &codes = {})
{
    const int index = study.AddVariable(QString::fromLatin1(name), kind);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return from the function, which a function
    // returning a pointer cannot do.
    EXPECT_GE(index, 0) << name;
    TVariable *variable = study.VariableAt(index);
    for (const int code : codes)
        variable->AddCode(QStringLiteral("Código %1").arg(code), QString::number(code));
    // Fields end by Enter only, never by their length.
    variable->RecordingField = 30;
    return variable;
}

// Fixture that adds two things to EntryFromMainWindow: a reader of the last recorded box, and a
// way to rewrite the regional settings the program formats with.
class EntryRecordKeeping : public EntryFromMainWindow
{
protected:
    // An empty string when no box was shown, so failure messages can stream it even when nothing
    // was asked.
    QString LastBoxText() const { return boxes.Boxes().empty() ? QString() : boxes.Last().text; }

    // Regional settings with this list separator (and a decimal point when it is ",").
    static void UseListSeparator(char separator)
    {
        // Truncated on open, so no setting from an earlier pass lingers. With ';' the file holds
        // sDecimal=, and sList=;, and with ',' it holds sDecimal=. and sList=, so the decimal and
        // list separators never coincide.
        QFile ini(TestConfigDir() + QStringLiteral("/win.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[Intl]\r\nsDate=/\r\nsTime=:\r\nsDecimal=") +
                  (separator == ',' ? "." : ",") + "\r\nsThousand= \r\nsList=" + separator +
                  "\r\nsShortDate=dd/MM/yyyy\r\nsTimeFormat=HH:mm:ss\r\n");
        ini.close();
        // Rereads the settings just written. Call it before StartOn so the program formats and
        // parses with them.
        vexaldrin::ReloadFormatSettings();
    }
};

// ---- rows that fill themselves ----------------------------------------------------------------

TEST_F(EntryRecordKeeping, RowsThatFillThemselvesWaitOnTheLastRowUntilTheOperatorStoresTheRecord)
{
    // Indexes of the variables, in the order the study adds them.
    enum { A, B, C };
    // With TipusGrav 3 the form is the grid form (TformRegDat); with 1 it is the page form.
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) {
            for (const auto &[name, kind, value] :
                 {std::tuple{"A", VarKind::CatNom, "1"}, std::tuple{"B", VarKind::NumMet, "5"},
                  std::tuple{"C", VarKind::Alfanumerica, "x"}}) {
                TVariable *variable = AddVariable(study, name, kind, kind == VarKind::CatNom
                                                                         ? std::vector<int>{1, 2}
                                                                         : std::vector<int>{});
                // Each field holds a constant default, so every row fills and accepts itself when
                // the form opens.
                variable->Length1 = 5;
                variable->SetDefaultValue(QString::fromLatin1(value));
                variable->ConstantDefault = true;
            }
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        InNewRecordsForm([&](TEntryFormBase &form) {
            // Every row accepted itself; the record waits on the last one.
            EXPECT_EQ(StudyRecordCount(), 0);
            // The panel shows the record number over the count stored: "1/0" is the first,
            // unstored record.
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("1/0"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("C"));
            EXPECT_EQ(Shown(form, A), QStringLiteral("1"));
            EXPECT_EQ(Shown(form, B), QStringLiteral("5"));
            // Letting pending events run shows that the record is still not stored. Storing waits
            // for the operator's Enter, not for any queued step.
            Settle();
            EXPECT_EQ(StudyRecordCount(), 0);
            // Enter stores it; the next one waits in its turn.
            PressKey(Qt::Key_Return);
            Settle();
            EXPECT_EQ(StudyRecordCount(), 1);
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/1"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("C"));
            // "&Aceptar" stores the one shown and closes.
            PressKey(Qt::Key_A, Qt::AltModifier);
            EXPECT_FALSE(form.isVisible());
        });
        // Neither store asked anything.
        EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
        ASSERT_EQ(StudyRecordCount(), 2);
        // Both records carry the three defaults.
        for (int record = 0; record < 2; ++record) {
            EXPECT_EQ(StudyCellText(record, A), QStringLiteral("1"));
            EXPECT_EQ(StudyCellText(record, B), QStringLiteral("5"));
            EXPECT_EQ(StudyCellText(record, C), QStringLiteral("x"));
        }
        // Drops the main window so the next pass starts the program afresh on its own file.
        m_window.reset();
    }
}

// ---- the grid's combo ----------------------------------------------------------------------------

TEST_F(EntryRecordKeeping, TheValuesTheGridsComboCollectedStayWithTheRecordTheyWereKeyedIn)
{
    enum { MARCA, NOTA };
    // The study starts with the -CC- argument and the grid form (TipusGrav 3).
    StartOn(
        [](TEstudi &study) {
            TVariable *marca = AddVariable(study, "MARCA", VarKind::Alfanumerica);
            marca->Length1 = 10;
            // Text codes are written in quotes; the combo shows and collects them without the
            // quotes.
            marca->AddCode(QStringLiteral("Primera"), QStringLiteral("\"AA\""));
            marca->AddCode(QStringLiteral("Segunda"), QStringLiteral("\"BB\""));
            AddVariable(study, "NOTA", VarKind::Alfanumerica)->Length1 = 5;
            study.Properties().TipusGrav = 3;
            // One stored record with NOTA "n". The new record is then the second, and Page Up has
            // a record to go back to.
            study.AppendRecord(false);
            study.SetCellText(0, NOTA, QStringLiteral("n"));
        },
        {QStringLiteral("-CC-")});
    // The new record is left by Page Up, or its rows are emptied by F11.
    const struct
    {
        const char *how;
        std::function<void()> leave;
        // After Page Up and Yes, BB is keyed into stored record 0. F11 stays on the new record,
        // which is stored as record 1.
        int record; // the record then keyed and stored
    } cases[] = {
        {"Page Up",
         [&] {
             boxes.Answer(vexaldrin::IdYes);
             // AA collected counts as typed, so Page Up asks the leave question; Yes lets it go.
             PressKey(Qt::Key_PageUp);
             EXPECT_EQ(LastBoxText(), kLeaveQuestion);
         },
         0},
        {"F11", [] { PressKey(Qt::Key_F11); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        InNewRecordsForm([&](TEntryFormBase &form) {
            TypeKeys(QStringLiteral("AA"));
            // Typing drops the combo's list down; this Escape closes only the list, so the Return
            // after it collects the value.
            PressKey(Qt::Key_Escape); // the list that dropped down
            PressKey(Qt::Key_Return); // collects AA
            ASSERT_EQ(form.Session().ComboCodeNames(form.Session().CurrentRow()), QStringLiteral("AA"));
            c.leave();
            ASSERT_EQ(CurrentName(form), QStringLiteral("MARCA"));
            TypeKeys(QStringLiteral("BB"));
            PressKey(Qt::Key_Escape);
            PressKey(Qt::Key_Return); // collects BB
            PressKey(Qt::Key_Return); // ends the list
            EXPECT_EQ(CurrentName(form), QStringLiteral("NOTA"));
            // Only BB: the AA collected before leaving is not carried into the record that
            // receives BB.
            EXPECT_EQ(Shown(form, MARCA), QStringLiteral("BB"));
            PressKey(Qt::Key_A, Qt::AltModifier);
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(StudyCellText(c.record, MARCA), QStringLiteral("BB"));
    }
    // Record 0 was changed by the Page Up case and record 1 added by the F11 case. NOTA of record
    // 0 keeps its "n" because only MARCA was keyed there.
    EXPECT_EQ(StudyRecordCount(), 2);
    EXPECT_EQ(StudyCellText(0, NOTA), QStringLiteral("n"));
}

// ---- refused values ------------------------------------------------------------------------------

TEST_F(EntryRecordKeeping, ARefusedValueLeavesItsCellAndAcceptStoresEveryOtherValue)
{
    enum { NOMBRE, PAGED, OTRO };
    // "ab" is typed into PAGED for both kinds. The number field refuses it with one box and keeps
    // "ab". The date field leaves "ab/" in its editor and shows no box.
    const struct
    {
        int kind;
        const char *stored; // the value of the record keyed earlier
        const char *editor; // what the editor holds after the refusal
        std::size_t boxes;  // boxes of the refusal
    } kinds[] = {
        {VarKind::NumMet, "12", "ab", 1},
        {VarKind::Fecha, "01/02/2003", "ab/", 0},
    };
    // Each combination of form and kind starts the program on a new file holding one record (Eva,
    // k.stored).
    for (const int recordingType : {1, 3}) {
        for (const auto &k : kinds) {
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(k.kind);
            StartOn([&](TEstudi &study) {
                AddVariable(study, "NOMBRE", VarKind::Alfanumerica)->Length1 = 10;
                AddVariable(study, "PAGED", k.kind);
                AddVariable(study, "OTRO", VarKind::Alfanumerica)->Length1 = 10;
                study.Properties().TipusGrav = std::uint8_t(recordingType);
                study.AppendRecord(false);
                study.SetCellText(0, NOMBRE, QStringLiteral("Eva"));
                study.SetCellText(0, PAGED, QString::fromLatin1(k.stored));
            });
            // Box counts in keyRecord start from zero on every pass.
            boxes.Clear();
            // Keys a name into NOMBRE and the refused "ab" into PAGED. It serves both the new
            // record (Ctrl+R) and the correction of record 0 (Ctrl+M).
            auto keyRecord = [&](TEntryFormBase &form, const QString &name) {
                TypeKeys(name);
                PressKey(Qt::Key_Return);
                TypeKeys(QStringLiteral("ab"));
                PressKey(Qt::Key_Return);
                EXPECT_EQ(CurrentName(form), QStringLiteral("PAGED"));
                EXPECT_EQ(EditorText(), QString::fromLatin1(k.editor));
                EXPECT_EQ(boxes.Boxes().size(), k.boxes);
                // The text the study cannot keep is a typed value not stored: "&Aceptar" stores
                // the others, then asks before it leaves.
                boxes.Answer(vexaldrin::IdYes);
                PressKey(Qt::Key_A, Qt::AltModifier);
                EXPECT_FALSE(form.isVisible());
                // The refusal's own boxes plus the one leave question.
                ASSERT_EQ(boxes.Boxes().size(), k.boxes + 1) << LastBoxText().toStdString();
                EXPECT_EQ(LastBoxText(), kLeaveQuestion);
                boxes.Clear();
            };
            InNewRecordsForm([&](TEntryFormBase &form) { keyRecord(form, QStringLiteral("Ana")); });
            // The new record is stored with the name; its refused cell stays empty.
            ASSERT_EQ(StudyRecordCount(), 2);
            EXPECT_EQ(StudyCellText(1, NOMBRE), QStringLiteral("Ana"));
            EXPECT_EQ(StudyCellText(1, PAGED), QString());
            // Correcting the stored record: the refused text leaves its cell as it was.
            InForm(Qt::Key_M, [&](TEntryFormBase &form) { keyRecord(form, QStringLiteral("Luis")); });
            EXPECT_EQ(StudyCellText(0, NOMBRE), QStringLiteral("Luis"));
            // The name is changed, while the refused text leaves the stored value untouched.
            EXPECT_EQ(StudyCellText(0, PAGED), QString::fromLatin1(k.stored));
            EXPECT_EQ(StudyRecordCount(), 2);
            m_window.reset();
        }
    }
}

// ---- leaving a typed new record ------------------------------------------------------------------

TEST_F(EntryRecordKeeping, EveryWayOffATypedNewRecordAsksFirstAndNoKeepsItsValues)
{
    enum { A, B };
    const struct
    {
        const char *how;
        std::function<void(TEntryFormBase &)> act;
        // The record number shown after Yes; for example "2/2" means Page Up from new record 3
        // reached stored record 2.
        const char *reached; // the record number shown after Yes; "" when nothing moves
        bool pageOnly = false;
    } moves[] = {
        {"Page Up", [](TEntryFormBase &) { PressKey(Qt::Key_PageUp); }, "2/2"},
        {"Ctrl+Home", [](TEntryFormBase &) { PressKey(Qt::Key_Home, Qt::ControlModifier); }, "1/2"},
        {"Ir al primer registro", [](TEntryFormBase &f) { QTest::mouseClick(f.btnPriReg, Qt::LeftButton); Settle(); }, "1/2"},
        {"Registro anterior", [](TEntryFormBase &f) { QTest::mouseClick(f.btnRegAnt, Qt::LeftButton); Settle(); }, "2/2"},
        {"Buscar registros",
         [this](TEntryFormBase &f) {
             // Searches with the condition "A = 1" from the beginning; record 1 holds A = 1, so
             // "1/2" is reached.
             answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [](QWidget *) {
                 TypeKeys(QStringLiteral("A = 1"));
                 PressKey(Qt::Key_P, Qt::AltModifier); // "&Principio"
                 PressKey(Qt::Key_A, Qt::AltModifier); // "&Aceptar"
             });
             QTest::mouseClick(f.btnIrReg, Qt::LeftButton);
             Settle();
         },
         "1/2"},
        {"Calcular tamaños de grabación",
         [](TEntryFormBase &f) { QTest::mouseClick(f.btnCalTamGra, Qt::LeftButton); Settle(); },
         "3/2", true},
        // No move off the new record: nothing is asked.
        {"Page Down", [](TEntryFormBase &) { PressKey(Qt::Key_PageDown); }, ""},
        {"Ctrl+End", [](TEntryFormBase &) { PressKey(Qt::Key_End, Qt::ControlModifier); }, ""},
    };
    for (const int recordingType : {1, 3}) {
        for (const auto &move : moves) {
            // The sizes button is clicked only in the page form (TipusGrav 1).
            if (move.pageOnly && recordingType == 3)
                continue;
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(move.how);
            // Two stored records with A = 1 and A = 2, so the new record shows as "3/2".
            StartOn([recordingType](TEstudi &study) {
                AddVariable(study, "A", VarKind::CatNom, {1, 2});
                AddVariable(study, "B", VarKind::Alfanumerica)->Length1 = 10;
                study.Properties().TipusGrav = std::uint8_t(recordingType);
                for (const char *value : {"1", "2"}) {
                    const int record = study.AppendRecord(false);
                    study.SetCellText(record, A, QString::fromLatin1(value));
                }
            });
            // Answers of their own: a case that goes wrong leaves none to the next.
            MessageBoxRecorder caseBoxes;
            InNewRecordsForm([&](TEntryFormBase &form) {
                ASSERT_EQ(form.panelNumReg->text(), QStringLiteral("3/2"));
                // A is accepted with 1, while "hola" is typed into B and not accepted: both count
                // as typed values.
                TypeKeys(QStringLiteral("1"));
                PressKey(Qt::Key_Return);
                TypeKeys(QStringLiteral("hola"));
                // An empty `reached` marks the moves that stay on the new record and must ask
                // nothing.
                const bool moves = *move.reached != '\0';
                // The answer is set before the act, because the act shows the box while it runs.
                if (moves)
                    caseBoxes.Answer(vexaldrin::IdNo);
                move.act(form);
                if (moves) {
                    ASSERT_EQ(caseBoxes.Boxes().size(), 1u);
                    EXPECT_EQ(caseBoxes.Last().text, kLeaveQuestion);
                    EXPECT_EQ(caseBoxes.Last().caption, kEntryFormCaption);
                    // A Yes/No box whose default is No, the second button.
                    EXPECT_EQ(caseBoxes.Last().flags & vexaldrin::box::ButtonsMask, vexaldrin::box::ButtonsYesNo);
                    EXPECT_EQ(caseBoxes.Last().flags & vexaldrin::box::DefaultMask, vexaldrin::box::DefaultButton2);
                } else {
                    EXPECT_TRUE(caseBoxes.Boxes().empty());
                }
                // No, or no move: the new record with every value typed.
                EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/2"));
                EXPECT_EQ(Shown(form, A), QStringLiteral("1"));
                EXPECT_EQ(CurrentName(form), QStringLiteral("B"));
                EXPECT_EQ(EditorText(), QStringLiteral("hola"));
                // The button is only checked where the form has one.
                if (form.btnCalTamGra) {
                    EXPECT_TRUE(form.btnCalTamGra->isEnabled());
                }
                // After No the recording field sizes are left as set, so the sizes were not
                // computed.
                EXPECT_EQ(CurrentStudy()->VariableAt(A)->RecordingField, 30);
                // Repeating the act with Yes asks again (two boxes) and moves; the typed "hola" is
                // gone.
                caseBoxes.Answer(vexaldrin::IdYes);
                if (moves) {
                    move.act(form);
                    EXPECT_EQ(caseBoxes.Boxes().size(), 2u);
                    EXPECT_EQ(form.panelNumReg->text(), QString::fromLatin1(move.reached));
                    EXPECT_NE(EditorText(), QStringLiteral("hola"));
                }
                // Escape closes the form without a box: Yes was given or nothing is left typed.
                PressKey(Qt::Key_Escape);
                EXPECT_FALSE(form.isVisible());
            });
            // Neither answer stored the typed record.
            EXPECT_EQ(StudyRecordCount(), 2);
            m_window.reset();
        }
    }
}

// The page built anew for new field sizes loads the shown record again: a stored record with a
// change typed into it asks first too.
TEST_F(EntryRecordKeeping, NewEntrySizesOnAChangedStoredRecordAskFirstAndNoKeepsTheChange)
{
    enum { A, B };
    StartOn([](TEstudi &study) {
        AddVariable(study, "A", VarKind::CatNom, {1, 2});
        AddVariable(study, "B", VarKind::Alfanumerica)->Length1 = 10;
        study.Properties().TipusGrav = 1;
        const int record = study.AppendRecord(false);
        study.SetCellText(record, A, QStringLiteral("1"));
    });
    // Ctrl+M opens on stored record 1 with the editor on A holding "1".
    InForm(Qt::Key_M, [&](TEntryFormBase &form) {
        ASSERT_EQ(form.panelNumReg->text(), QStringLiteral("1/1"));
        ASSERT_NE(form.btnCalTamGra, nullptr);
        // Backspace removes "1" and "2" replaces it: a change typed into a stored record.
        PressKey(Qt::Key_Backspace);
        TypeKeys(QStringLiteral("2"));
        boxes.Answer(vexaldrin::IdNo);
        // No on the sizes question keeps the typed "2" and leaves the field sizes unchanged.
        QTest::mouseClick(form.btnCalTamGra, Qt::LeftButton);
        Settle();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
        EXPECT_EQ(EditorText(), QStringLiteral("2"));
        EXPECT_EQ(CurrentStudy()->VariableAt(A)->RecordingField, 30);
        // Return accepts the 2 and "&Aceptar" stores the change.
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_A, Qt::AltModifier);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(StudyCellText(0, A), QStringLiteral("2"));
}

// ---- the value label of codes just added ---------------------------------------------------------

TEST_F(EntryRecordKeeping, AddedCodesShowTheirLabelsBesideTheFieldAtOnce)
{
    enum { M, OTRA };
    StartOn([](TEstudi &study) {
        // M starts with two codes, "1" (label Uno) and "20_30".
        TVariable *m = AddVariable(study, "M", VarKind::Multiple);
        m->AddCode(QStringLiteral("Uno"), QStringLiteral("1"));
        // Room in the field for a list of several values.
        m->AddCode(QStringLiteral("Veintenas"), QStringLiteral("20_30"));
        dynamic_cast<TVariableFisica *>(m)->UndefinedCodeDialog = 2;
        AddVariable(study, "OTRA", VarKind::CatNom, {1});
        study.Properties().TipusGrav = 1;
    });
    InNewRecordsForm([&](TEntryFormBase &form) {
        auto &page = dynamic_cast<TFormRegDatNuevo &>(form);
        // The first Return adds the list separator so the list can go on; the second Return ends
        // the list and asks about the undefined values.
        TypeKeys(QStringLiteral("1;7;9"));
        PressKey(Qt::Key_Return);
        EXPECT_EQ(EditorText(), QStringLiteral("1;7;9;"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Return);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // One box names the whole list, yet codes 7 and 9 are added separately: 2 + 2 = 4 codes.
        EXPECT_EQ(boxes.Last().text, QStringLiteral("El código \"1;7;9\" de la variable\n\"M\" de tipo "
                                                    "Múltiple\rno está definido. ¿ Desea "
                                                    "aceptar y añadirlo ?"));
        EXPECT_EQ(CurrentName(form), QStringLiteral("OTRA"));
        EXPECT_EQ(CurrentStudy()->VariableAt(M)->CodeCount(), 4);
        // Code 1 shows its label; the added codes show as their own values.
        EXPECT_EQ(page.ValueLabel(M)->text(), QStringLiteral("Uno;7;9"));
        boxes.Answer(vexaldrin::IdYes);
        PressKey(Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
}

// ---- undefined values added as one code ----------------------------------------------------------

TEST_F(EntryRecordKeeping, UndefinedValuesAddedAsCodesAreReadWithTheListSeparatorInForce)
{
    enum { M, OTRA };
    // Every separator is run in both forms. The settings are written before StartOn so the program
    // reads values with that separator.
    for (const char separator : {';', ','}) {
        for (const int recordingType : {1, 3}) {
            SCOPED_TRACE(separator);
            SCOPED_TRACE(recordingType);
            UseListSeparator(separator);
            const QString sep = QString(QLatin1Char(separator));
            StartOn([recordingType](TEstudi &study) {
                TVariable *m = AddVariable(study, "M", VarKind::Multiple, {1, 2});
                // Room in the field for a list of several values.
                m->AddCode(QStringLiteral("Veintenas"), QStringLiteral("20_30"));
                dynamic_cast<TVariableFisica *>(m)->UndefinedCodeDialog = 2;
                AddVariable(study, "OTRA", VarKind::CatNom, {1});
                study.Properties().TipusGrav = std::uint8_t(recordingType);
            });
            // For example "1;9;12" with ';' or "1,9,12" with ','.
            const QString typed = QStringLiteral("1") + sep + QStringLiteral("9") + sep + QStringLiteral("12");
            InNewRecordsForm([&](TEntryFormBase &form) {
                TypeKeys(typed);
                PressKey(Qt::Key_Return);
                // As in the page test, the first Return adds the separator in force.
                EXPECT_EQ(EditorText(), typed + sep);
                // The grid form asks through the "Código erroneo" dialog and is answered with its
                // add button; the page form asks with a box.
                if (recordingType == 3)
                    answerer.Expect(QStringLiteral("Código erroneo"), QStringLiteral("A&ceptar y añadir"));
                else
                    boxes.Answer(vexaldrin::IdYes);
                PressKey(Qt::Key_Return);
                EXPECT_EQ(CurrentName(form), QStringLiteral("OTRA"));
                boxes.Answer(vexaldrin::IdYes);
                PressKey(Qt::Key_Escape);
                EXPECT_FALSE(form.isVisible());
            });
            const TVariable *m = CurrentStudy()->VariableAt(M);
            // The grid form adds one code for both values, the page form one each.
            ASSERT_EQ(m->CodeCount(), recordingType == 3 ? 4 : 5);
            if (recordingType == 3) {
                EXPECT_EQ(m->GetCodeText(3), QStringLiteral("9") + sep + QStringLiteral("12"));
            }
            // Whichever way they were added, each typed value is read back with its code under the
            // separator in force.
            EXPECT_EQ(ListUncodedValues(typed, m), QString()) << "every value has its code";
            m_window.reset();
        }
    }
}

// ---- the recording date and time -----------------------------------------------------------------

TEST_F(EntryRecordKeeping, EachStoreOfARecordGivesItTheRecordingDateAndTimeOfThatStore)
{
    enum { NUMREG, A, FEC, HOR, AZAR };
    // The first store's clock reads 05/03/2004 09:07:03.
    vexaldrin::TDateTime now = vexaldrin::EncodeDate(2004, 3, 5) + vexaldrin::EncodeTime(9, 7, 3, 0);
    // The lambda captures `now` by reference, so each later assignment to `now` changes the time
    // the next store reads.
    const TScopedRecordingClock clock([&now] { return now; });
    StartOn([](TEstudi &study) {
        AddVariable(study, "NUMREG", VarKind::Orden);
        AddVariable(study, "A", VarKind::CatNom, {1, 2});
        AddVariable(study, "FEC", VarKind::FecGrab);
        AddVariable(study, "HOR", VarKind::HorGrab);
        AddVariable(study, "AZAR", VarKind::Aleatoria);
        study.Properties().TipusGrav = 1;
    });
    // A is the field the operator types into here. Enter on it ends the last row, stores the
    // record and shows "2/1", in the new form and in the modify form alike.
    auto keyA = [](const QString &value) {
        return [value](TEntryFormBase &form) {
            TypeKeys(value);
            PressKey(Qt::Key_Return); // the last row: stored
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/1"));
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        };
    };
    InNewRecordsForm(keyA(QStringLiteral("1")));
    ASSERT_EQ(StudyRecordCount(), 1);
    EXPECT_EQ(StudyCellText(0, FEC), QStringLiteral("05/03/2004"));
    EXPECT_EQ(StudyCellText(0, HOR), QStringLiteral("09:07:03"));
    // NUMREG and AZAR are kept for comparison after the second store.
    const QString number = StudyCellText(0, NUMREG);
    const QString drawn = StudyCellText(0, AZAR);
    EXPECT_EQ(number, QStringLiteral("1"));

    // Stored again with a change: the date and time of this store; the number and the random
    // value stay.
    now = vexaldrin::EncodeDate(2024, 6, 1) + vexaldrin::EncodeTime(23, 59, 59, 999);
    InForm(Qt::Key_M, keyA(QStringLiteral("2")));
    EXPECT_EQ(StudyCellText(0, A), QStringLiteral("2"));
    EXPECT_EQ(StudyCellText(0, FEC), QStringLiteral("01/06/2024"));
    EXPECT_EQ(StudyCellText(0, HOR), QStringLiteral("23:59:59"));
    EXPECT_EQ(StudyCellText(0, NUMREG), number);
    EXPECT_EQ(StudyCellText(0, AZAR), drawn);

    // Looked at and left unchanged, it is not stored again.
    now = vexaldrin::EncodeDate(2025, 1, 2) + vexaldrin::EncodeTime(8, 0, 0, 0);
    InForm(Qt::Key_M, [](TEntryFormBase &form) {
        PressKey(Qt::Key_A, Qt::AltModifier);
        EXPECT_FALSE(form.isVisible());
    });
    // Date and time keep the second store's values.
    EXPECT_EQ(StudyCellText(0, FEC), QStringLiteral("01/06/2024"));
    EXPECT_EQ(StudyCellText(0, HOR), QStringLiteral("23:59:59"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---- the code list's choice ----------------------------------------------------------------------

TEST_F(EntryRecordKeeping, ChoosingNoCodeInTheListEmptiesTheField)
{
    enum { M, C };
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) {
            AddVariable(study, "M", VarKind::Multiple, {1, 2, 3});
            AddVariable(study, "C", VarKind::CatNom, {1, 2});
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        InNewRecordsForm([&](TEntryFormBase &form) {
            // Types codes 1 and 2, so both are selected when the list opens.
            TypeKeys(QStringLiteral("1;2"));
            // Both codes are chosen in the list; Space takes each back, Enter chooses.
            answerer.ExpectAndHandle(kCodeListCaption, [](QWidget *dialog) {
                // The caption identifies the dialog, so it is cast to the code list form to read
                // its selection.
                QListWidget *list = static_cast<TformLisCod *>(dialog)->listboxCod;
                EXPECT_EQ(list->selectedItems().size(), 2);
                PressKey(Qt::Key_Space);
                PressKey(Qt::Key_Down);
                PressKey(Qt::Key_Space);
                EXPECT_EQ(list->selectedItems().size(), 0);
                PressKey(Qt::Key_Return);
            });
            PressKey(Qt::Key_Down, Qt::AltModifier);
            // Choosing nothing leaves the editor empty, and the Return after it accepts M empty.
            EXPECT_EQ(EditorText(), QString());
            PressKey(Qt::Key_Return);
            ASSERT_EQ(CurrentName(form), QStringLiteral("C"));
            // A value no code holds: nothing is chosen, Enter empties the field.
            TypeKeys(QStringLiteral("9"));
            // With 9, which no code of C holds, the list opens with no selection and Enter empties
            // the field.
            answerer.ExpectAndHandle(kCodeListCaption, [](QWidget *) { PressKey(Qt::Key_Return); });
            PressKey(Qt::Key_Down, Qt::AltModifier);
            EXPECT_EQ(EditorText(), QString());
            EXPECT_EQ(Shown(form, M), QString());
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        });
        // No box was shown: the empty fields were accepted without a question, and Escape closed
        // the form because nothing typed remained.
        EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
        m_window.reset();
    }
}

} // namespace
