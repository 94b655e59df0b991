// What becomes of the text typed into an entry form's editor, as the operator keys from the main
// window: every way of storing or leaving a record takes it through its field's acceptance first,
// after a store the form shows what the study holds, keys typed ahead each go to the row current
// when they are handled, and a date or time the form never accepted leaves its cell as it was.

#include "EntryFromMainWindow.h"
#include "model/study/Propietats.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

using namespace vexaldrin::test;

namespace {

enum Var { SEXO, EDAD, NOMBRE, FECHA, HORA, CITA };

const QString kEntryCaption = QStringLiteral("Introducir datos");

// The box that refuses "ab" as an age, in the grid form and in the page form.
QString AgeRefusal(bool grid)
{
    return QStringLiteral("La entrada de datos \"ab\" de la variable\n\"EDAD") +
           (grid ? QStringLiteral("\"") : QStringLiteral(" \"")) +
           QStringLiteral(" de tipo Numérica ordinal es incorrecta");
}

class EntryTypedText : public EntryFromMainWindow
{
protected:
    // SEXO (codes 1 and 2), EDAD, NOMBRE, FECHA (a date), HORA (a time), CITA (a date and time);
    // fields end by Enter only. Three stored records: Eva, Luis and Ana.
    void StartOnPeople(int recordingType, const QStringList &arguments = {})
    {
        StartOn(
            [recordingType](TEstudi &study) {
                study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
                study.VariableAt(SEXO)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
                study.VariableAt(SEXO)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
                study.AddVariable(QStringLiteral("EDAD"), VarKind::NumOrd);
                study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
                study.VariableAt(NOMBRE)->Length1 = 20;
                study.AddVariable(QStringLiteral("FECHA"), VarKind::Fecha);
                study.AddVariable(QStringLiteral("HORA"), VarKind::Hora);
                study.AddVariable(QStringLiteral("CITA"), VarKind::FechaHora);
                for (int v = 0; v < study.VariableCount(); ++v)
                    study.VariableAt(v)->RecordingField = 30;
                const char *const records[][6] = {
                    {"2", "34", "Eva", "01/02/2003", "10:00:00", "01/02/2003 10:00:00"},
                    {"1", "51", "Luis", "04/05/2006", "11:30:00", "04/05/2006 11:30:00"},
                    {"2", "27", "Ana", "07/08/2009", "12:45:00", "07/08/2009 12:45:00"},
                };
                for (const auto &values : records) {
                    const int record = study.AppendRecord(false);
                    for (int v = 0; v < 6; ++v)
                        study.SetCellText(record, v, QString::fromLatin1(values[v]));
                }
                study.Properties().TipusGrav = std::uint8_t(recordingType);
            },
            arguments);
    }

    // Opens "&Modificar" on Luis (record 2 of 3) and runs the script there; the script may close
    // the form, else Escape closes it (leaving whatever was typed).
    void OnLuis(const std::function<void(TEntryFormBase &)> &script)
    {
        InForm(Qt::Key_M, [&](TEntryFormBase &form) {
            PressKey(Qt::Key_PageDown);
            ASSERT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
            script(form);
            if (form.isVisible()) {
                // Answers of its own: a question that does not come leaves no answer behind.
                MessageBoxRecorder leaving;
                leaving.Answer(vexaldrin::IdYes);
                PressKey(Qt::Key_Escape);
            }
        });
    }

    static void Click(QToolButton *button)
    {
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
};

// ---- unaccepted text when a record is stored or left -------------------------------------------

TEST_F(EntryTypedText, EveryStoreOfAStoredRecordTakesTheTypedTextThroughItsAcceptanceFirst)
{
    const struct
    {
        const char *how;
        std::function<void(TEntryFormBase &)> act;
        const char *reached; // the record shown once the typed value was stored
        bool searches = false;
    } ways[] = {
        {"Page Down", [](TEntryFormBase &) { PressKey(Qt::Key_PageDown); }, "3/3"},
        {"Page Up", [](TEntryFormBase &) { PressKey(Qt::Key_PageUp); }, "1/3"},
        {"Ctrl+Home", [](TEntryFormBase &) { PressKey(Qt::Key_Home, Qt::ControlModifier); }, "1/3"},
        {"Ctrl+End", [](TEntryFormBase &) { PressKey(Qt::Key_End, Qt::ControlModifier); }, "3/3"},
        {"Ir al primer registro", [](TEntryFormBase &f) { Click(f.btnPriReg); }, "1/3"},
        {"Registro anterior", [](TEntryFormBase &f) { Click(f.btnRegAnt); }, "1/3"},
        {"Registro siguiente", [](TEntryFormBase &f) { Click(f.btnRegSig); }, "3/3"},
        {"Ir al último registro", [](TEntryFormBase &f) { Click(f.btnUltReg); }, "3/3"},
        {"Nuevo registro", [](TEntryFormBase &f) { Click(f.btnNueReg); }, "4/3"},
        {"Buscar registros", [](TEntryFormBase &f) { Click(f.btnIrReg); }, "3/3", true},
        {"&Aceptar", [](TEntryFormBase &) { PressKey(Qt::Key_A, Qt::AltModifier); }, ""},
    };
    for (const int recordingType : {1, 3}) {
        StartOnPeople(recordingType);
        int age = 40;
        for (const auto &way : ways) {
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(way.how);
            ++age;
            OnLuis([&](TEntryFormBase &form) {
                const QString stored = StudyCellText(1, EDAD);
                PressKey(Qt::Key_Return); // SEXO as stored
                ASSERT_EQ(CurrentName(form), QStringLiteral("EDAD"));
                // A text the field refuses: the box of its refusal, and nothing moves.
                TypeKeys(QStringLiteral("ab"));
                boxes.Clear();
                way.act(form); // a search dialog would be unexpected here
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(boxes.Last().caption, kEntryCaption);
                EXPECT_EQ(boxes.Last().text, AgeRefusal(recordingType == 3));
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
                EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
                EXPECT_EQ(EditorText(), QStringLiteral("ab"));
                EXPECT_EQ(StudyCellText(1, EDAD), stored);
                // A value it takes, typed over the stored one: stored, and the way goes on.
                PressKey(Qt::Key_Backspace);
                PressKey(Qt::Key_Backspace);
                TypeKeys(QString::number(age));
                boxes.Clear();
                if (way.searches) {
                    answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [](QWidget *) {
                        TypeKeys(QStringLiteral("NOMBRE = \"Ana\""));
                        PressKey(Qt::Key_P, Qt::AltModifier); // "&Principio"
                        PressKey(Qt::Key_A, Qt::AltModifier); // "&Aceptar"
                    });
                }
                way.act(form);
                EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
                EXPECT_EQ(StudyCellText(1, EDAD), QString::number(age));
                if (*way.reached) {
                    EXPECT_EQ(form.panelNumReg->text(), QString::fromLatin1(way.reached));
                } else {
                    EXPECT_FALSE(form.isVisible());
                }
            });
            EXPECT_TRUE(answerer.AllAnswered());
        }
        EXPECT_EQ(StudyRecordCount(), 3);
        m_window.reset();
    }
}

TEST_F(EntryTypedText, AcceptOnANewRecordStoresTheTextTypedInTheLastFieldOrStopsAtItsRefusal)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOnPeople(recordingType);
        InNewRecordsForm([&](TEntryFormBase &form) {
            TypeKeys(QStringLiteral("1"));
            PressKey(Qt::Key_Return);
            TypeKeys(QStringLiteral("ab"));
            boxes.Clear();
            PressKey(Qt::Key_A, Qt::AltModifier);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().text, AgeRefusal(recordingType == 3));
            ASSERT_TRUE(form.isVisible());
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(EditorText(), QStringLiteral("ab"));
            PressKey(Qt::Key_Backspace);
            PressKey(Qt::Key_Backspace);
            TypeKeys(QStringLiteral("45"));
            PressKey(Qt::Key_Return);
            TypeKeys(QStringLiteral("Ana"));
            boxes.Clear();
            PressKey(Qt::Key_A, Qt::AltModifier);
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(StudyRecordCount(), 4);
        EXPECT_EQ(StudyCellText(3, SEXO), QStringLiteral("1"));
        EXPECT_EQ(StudyCellText(3, EDAD), QStringLiteral("45"));
        EXPECT_EQ(StudyCellText(3, NOMBRE), QStringLiteral("Ana"));
        m_window.reset();
    }
}

// "Guadar ahora" (column-code keying) copies the study with the value typed taken into its row.
TEST_F(EntryTypedText, SaveNowTakesTheTypedTextThroughItsAcceptanceFirst)
{
    const QString backupQuestion = QStringLiteral("¿Desea realizar una copia de seguridad?");
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOnPeople(recordingType, {QStringLiteral("-CC-")});
        OnLuis([&](TEntryFormBase &form) {
            PressKey(Qt::Key_Return);
            TypeKeys(QStringLiteral("ab"));
            boxes.Clear();
            Click(form.btnGuardar);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().text, AgeRefusal(recordingType == 3));
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(EditorText(), QStringLiteral("ab"));
            PressKey(Qt::Key_Backspace);
            PressKey(Qt::Key_Backspace);
            TypeKeys(QStringLiteral("45"));
            boxes.Clear();
            boxes.Answer(vexaldrin::IdNo); // no copy after all
            Click(form.btnGuardar);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().text, backupQuestion);
            EXPECT_EQ(Shown(form, EDAD), QStringLiteral("45"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("NOMBRE"));
        });
        EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("51")) << "left with Escape";
        m_window.reset();
    }
}

// The ways off a field that do not accept what was typed in it: the field keeps its value and
// nothing is asked (Ctrl+Down is Down in the grid form, which accepts).
TEST_F(EntryTypedText, UpCtrlUpCtrlDownAndAClickElsewhereLeaveTheTypedValueUnaccepted)
{
    const auto clickOnName = [](TEntryFormBase &form) {
        if (auto *grid = dynamic_cast<TformRegDat *>(&form)) {
            TEntryRowsModel *model = grid->Model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->VariableOfRow(row) == NOMBRE)
                    QTest::mouseClick(grid->gridDatos->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      grid->gridDatos->visualRect(model->index(row, 1)).center());
        } else {
            auto &page = dynamic_cast<TFormRegDatNuevo &>(form);
            for (int field = 0; field < page.FieldCount(); ++field)
                if (page.Session().RowVariable(field) == NOMBRE)
                    QTest::mouseClick(page.EditBox(field), Qt::LeftButton);
        }
        Settle();
    };
    const struct
    {
        const char *how;
        std::function<void(TEntryFormBase &)> leave;
        const char *reached;
        bool pageOnly = false;
    } ways[] = {
        {"Up", [](TEntryFormBase &) { PressKey(Qt::Key_Up); }, "SEXO"},
        {"Ctrl+Up", [](TEntryFormBase &) { PressKey(Qt::Key_Up, Qt::ControlModifier); }, "SEXO"},
        {"Ctrl+Down", [](TEntryFormBase &) { PressKey(Qt::Key_Down, Qt::ControlModifier); }, "CITA",
         true},
        {"a click on another field", clickOnName, "NOMBRE"},
    };
    for (const int recordingType : {1, 3}) {
        StartOnPeople(recordingType);
        for (const auto &way : ways) {
            if (way.pageOnly && recordingType == 3)
                continue;
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(way.how);
            OnLuis([&](TEntryFormBase &form) {
                PressKey(Qt::Key_Return); // SEXO as stored
                ASSERT_EQ(CurrentName(form), QStringLiteral("EDAD"));
                TypeKeys(QStringLiteral("99"));
                boxes.Clear();
                way.leave(form);
                EXPECT_EQ(CurrentName(form), QString::fromLatin1(way.reached));
                EXPECT_EQ(Shown(form, EDAD), QStringLiteral("51"));
                // Stored on the way to the first record: the age as it was.
                PressKey(Qt::Key_Home, Qt::ControlModifier);
                EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("1/3"));
                EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            });
            EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("51"));
        }
        m_window.reset();
    }
}

// ---- after a store, what the study holds ----------------------------------------------------------

TEST_F(EntryTypedText, ARowTheStudyCannotKeepShowsTheStoredValueAndLeavingAsks)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOnPeople(recordingType);
        OnLuis([&](TEntryFormBase &form) {
            PressKey(Qt::Key_Return);
            TypeKeys(QStringLiteral("ab"));
            PressKey(Qt::Key_Return); // refused, and kept in its row as typed
            boxes.Clear();
            boxes.Answer(vexaldrin::IdNo);
            PressKey(Qt::Key_PageDown);
            // Stored, but for the age: the row shows the age the study holds, and the form asks.
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
            EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("51"));
            EXPECT_EQ(Shown(form, EDAD), QStringLiteral("51"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(EditorText(), QStringLiteral("51"));
            // Leaving again asks again; Yes leaves.
            boxes.Answer(vexaldrin::IdYes);
            PressKey(Qt::Key_PageDown);
            EXPECT_EQ(boxes.Boxes().size(), 2u);
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
        });
        EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("51"));
        m_window.reset();
    }
}

// ---- date and time fragments ---------------------------------------------------------------------

TEST_F(EntryTypedText, ADateOrTimeTheFormNeverAcceptedLeavesTheStoredValue)
{
    const struct
    {
        int variable;
        const char *typed;
        const char *stored; // Luis's value, kept
    } fragments[] = {
        {FECHA, "12", "04/05/2006"},
        {FECHA, "5", "04/05/2006"},
        {FECHA, "12:30", "04/05/2006"},
        {HORA, "12/05", "11:30:00"},
    };
    for (const int recordingType : {1, 3}) {
        StartOnPeople(recordingType);
        for (const auto &f : fragments) {
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(f.typed);
            for (const bool accept : {false, true}) {
                SCOPED_TRACE(accept ? "&Aceptar" : "Page Down");
                OnLuis([&](TEntryFormBase &form) {
                    while (form.Session().CurrentVariable() < f.variable)
                        PressKey(Qt::Key_Return);
                    TypeKeys(QString::fromLatin1(f.typed));
                    PressKey(Qt::Key_Return); // waits for the rest, or refused
                    EXPECT_EQ(form.Session().CurrentVariable(), f.variable);
                    boxes.Clear();
                    boxes.Answer(vexaldrin::IdNo);
                    if (accept)
                        PressKey(Qt::Key_A, Qt::AltModifier);
                    else
                        PressKey(Qt::Key_PageDown);
                    // The other rows are stored; the fragment's cell is as it was, and the form
                    // stays on its field, showing that value, until the operator agrees to go.
                    ASSERT_EQ(boxes.Boxes().size(), 1u);
                    EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
                    EXPECT_TRUE(form.isVisible());
                    EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
                    EXPECT_EQ(form.Session().CurrentVariable(), f.variable);
                    EXPECT_EQ(Shown(form, f.variable), QString::fromLatin1(f.stored));
                    EXPECT_EQ(StudyCellText(1, f.variable), QString::fromLatin1(f.stored));
                });
                EXPECT_EQ(StudyCellText(1, f.variable), QString::fromLatin1(f.stored));
            }
        }
        m_window.reset();
    }
}

// A date and time waits for its whole date, and a time after a date that is not whole is refused:
// a way off the record stops there once, and when taken again stores the record without it, asking
// first. A date alone is that day at midnight.
TEST_F(EntryTypedText, ADateAndTimeIsStoredOnlyWithItsWholeDate)
{
    const struct
    {
        const char *typed;
        const char *shown;  // the editor once the way off stopped; "" when it went
        bool refused;       // with the box of a text of the wrong syntax
        const char *stored; // Luis's value after all
    } fragments[] = {
        {"12:30", "12:30/", false, "04/05/2006 11:30:00"},
        {"12/05 10:00", "12/05 10:00", true, "04/05/2006 11:30:00"},
        {"12/05/2020", "", false, "12/05/2020 00:00:00"},
    };
    for (const int recordingType : {1, 3}) {
        StartOnPeople(recordingType);
        for (const auto &f : fragments) {
            for (const bool accept : {false, true}) {
                SCOPED_TRACE(recordingType);
                SCOPED_TRACE(f.typed);
                SCOPED_TRACE(accept ? "&Aceptar" : "Page Down");
                OnLuis([&](TEntryFormBase &form) {
                    auto wayOff = [&] {
                        if (accept)
                            PressKey(Qt::Key_A, Qt::AltModifier);
                        else
                            PressKey(Qt::Key_PageDown);
                    };
                    while (form.Session().CurrentVariable() < CITA)
                        PressKey(Qt::Key_Return);
                    TypeKeys(QString::fromLatin1(f.typed));
                    boxes.Clear();
                    wayOff();
                    if (!*f.shown) {
                        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
                        if (accept)
                            EXPECT_FALSE(form.isVisible());
                        else
                            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
                        return;
                    }
                    if (f.refused) {
                        ASSERT_EQ(boxes.Boxes().size(), 1u);
                        EXPECT_EQ(boxes.Last().caption, kEntryCaption);
                        EXPECT_EQ(boxes.Last().text,
                                  QStringLiteral("La entrada de datos \"") +
                                      QString::fromLatin1(f.typed) +
                                      QStringLiteral("\" de la variable\n\"CITA") +
                                      (recordingType == 3 ? QStringLiteral("\"")
                                                          : QStringLiteral(" \"")) +
                                      QStringLiteral(" de tipo Fecha/Hora es incorrecta"));
                    } else {
                        // The way off stopped at a value waiting for its next part: it says so.
                        ASSERT_EQ(boxes.Boxes().size(), 1u);
                        EXPECT_EQ(boxes.Last().caption, kEntryCaption);
                        EXPECT_EQ(boxes.Last().text,
                                  QStringLiteral("El valor \"") + QString::fromLatin1(f.shown) +
                                      QStringLiteral("\" de la variable \"CITA\" no está completo"));
                    }
                    EXPECT_TRUE(form.isVisible());
                    EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
                    EXPECT_EQ(CurrentName(form), QStringLiteral("CITA"));
                    EXPECT_EQ(EditorText(), QString::fromLatin1(f.shown));
                    // Taken again, the record is stored without it; the form asks, and No
                    // keeps it on the field.
                    boxes.Clear();
                    boxes.Answer(vexaldrin::IdNo);
                    wayOff();
                    ASSERT_EQ(boxes.Boxes().size(), 1u);
                    EXPECT_EQ(boxes.Last().text, kLeaveQuestion);
                    EXPECT_TRUE(form.isVisible());
                    EXPECT_EQ(CurrentName(form), QStringLiteral("CITA"));
                });
                vexaldrin::TDateTime expected = 0;
                ASSERT_TRUE(vexaldrin::TryStrToDateTime(QString::fromLatin1(f.stored), expected));
                EXPECT_EQ(CurrentStudy()->GetCellNumber(1, CITA), expected);
                // Back to Luis's own value for the next case.
                CurrentStudy()->SetCellText(1, CITA, QStringLiteral("04/05/2006 11:30:00"));
            }
        }
        m_window.reset();
    }
}

// ---- a refused list and a half-typed time ---------------------------------------------------------

// A list its codes refuse stays in its row as typed: "&Aceptar" takes it through the acceptance
// (refused, the form stays), and a second "&Aceptar" stores it as typed, with no separator added;
// after Enter too, whose waiting list is not yet taken.
TEST_F(EntryTypedText, ARefusedListIsStoredAsTypedOnlyWhenAcceptIsPressedAgain)
{
    for (const int recordingType : {1, 3}) {
        StartOn([recordingType](TEstudi &study) {
            AddHobbies(study);
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        for (const bool byEnter : {false, true}) {
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(byEnter ? "Enter first" : "typed only");
            OnLuis([&](TEntryFormBase &form) {
                PressKey(Qt::Key_Return);
                ASSERT_EQ(CurrentName(form), QStringLiteral("AFICIONES"));
                TypeKeys(QStringLiteral("2;9"));
                if (byEnter) {
                    PressKey(Qt::Key_Return);
                    EXPECT_EQ(EditorText(), QStringLiteral("2;9;"));
                }
                boxes.Clear();
                PressKey(Qt::Key_A, Qt::AltModifier);
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(boxes.Last().text,
                          recordingType == 3
                              ? QStringLiteral("El(los) código(s)  \"9\" de la variable\n"
                                               "\"AFICIONES\" de tipo Múltiple no está(n) definido(s)")
                              : QStringLiteral("El código \"2;9\" de la variable\n\"AFICIONES\" "
                                               "de tipo Múltiple no está definido"));
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(StudyCellText(1, 1), QStringLiteral("3"));
                PressKey(Qt::Key_A, Qt::AltModifier);
                EXPECT_FALSE(form.isVisible());
            });
            EXPECT_EQ(StudyCellText(1, 1), QStringLiteral("2;9"));
            CurrentStudy()->SetCellText(1, 1, QStringLiteral("3"));
        }
        m_window.reset();
    }
}

// A time with hours and minutes that "&Aceptar" or Page Down leaves is taken with 00 seconds.
TEST_F(EntryTypedText, ATimeWithHoursAndMinutesIsTakenWithZeroSecondsByAWayOff)
{
    for (const int recordingType : {1, 3}) {
        StartOn([recordingType](TEstudi &study) {
            AddHobbies(study);
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(recordingType);
            SCOPED_TRACE(accept ? "&Aceptar" : "Page Down");
            OnLuis([&](TEntryFormBase &form) {
                // Enter on the list shows its separator and waits; a second Enter takes it.
                for (int i = 0; i < 4 && CurrentName(form) != QStringLiteral("HORA_INI"); ++i)
                    PressKey(Qt::Key_Return);
                ASSERT_EQ(CurrentName(form), QStringLiteral("HORA_INI"));
                TypeKeys(QStringLiteral("10:30"));
                boxes.Clear();
                if (accept) {
                    PressKey(Qt::Key_A, Qt::AltModifier);
                    EXPECT_FALSE(form.isVisible());
                } else {
                    PressKey(Qt::Key_PageDown);
                    EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
                }
                EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            });
            EXPECT_EQ(StudyCellText(1, 2), QStringLiteral("10:30:00"));
            CurrentStudy()->SetCellText(1, 2, QStringLiteral("11:30:00"));
        }
        m_window.reset();
    }
}

// ---- keys typed ahead --------------------------------------------------------------------------

TEST_F(EntryTypedText, KeysTypedAheadEachGoToTheRowCurrentWhenTheyAreHandled)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) {
            ASSERT_TRUE(study.Open(QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/small.kvt"),
                                   true, false));
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        const int sexo = StudyIndexOfVariable(QStringLiteral("SEXO"));
        const int edad = StudyIndexOfVariable(QStringLiteral("EDAD"));
        const int nombre = StudyIndexOfVariable(QStringLiteral("NOMBRE"));
        ASSERT_EQ(CurrentStudy()->VariableAt(sexo)->RecordingField, 1);
        InNewRecordsForm([&](TEntryFormBase &form) {
            // The program is busy while the operator types: every key waits in the queue before
            // the first is handled. "2" fills SEXO and moves on by itself.
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            const struct
            {
                Qt::Key key;
                const char *text;
            } keys[] = {{Qt::Key_2, "2"}, {Qt::Key_3, "3"},      {Qt::Key_4, "4"},
                        {Qt::Key_Return, "\r"}, {Qt::Key_A, "A"}, {Qt::Key_N, "n"},
                        {Qt::Key_A, "a"}, {Qt::Key_Return, "\r"}};
            for (const auto &k : keys) {
                const QString text = QString::fromLatin1(k.text);
                QCoreApplication::postEvent(
                    focus, new QKeyEvent(QEvent::KeyPress, k.key, Qt::NoModifier, text));
                QCoreApplication::postEvent(
                    focus, new QKeyEvent(QEvent::KeyRelease, k.key, Qt::NoModifier, text));
            }
            Settle();
            EXPECT_EQ(Shown(form, sexo), QStringLiteral("2"));
            EXPECT_EQ(Shown(form, edad), QStringLiteral("34"));
            EXPECT_EQ(Shown(form, nombre), QStringLiteral("Ana"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("FECHA"));
            EXPECT_EQ(EditorText(), QString());
            boxes.Answer(vexaldrin::IdYes);
            PressKey(Qt::Key_Escape);
        });
        m_window.reset();
    }
}

// ---- whether the operator keyed the record -------------------------------------------------------

// A record whose rows all accept themselves waits on its last row; moving about in it keys
// nothing, so it still waits and is never stored by itself.
TEST_F(EntryTypedText, MovingAboutARecordThatFilledItselfStoresNothing)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) {
            for (const char *name : {"A", "B", "C"}) {
                const int index = study.AddVariable(QString::fromLatin1(name), VarKind::NumMet);
                study.VariableAt(index)->SetDefaultValue(QStringLiteral("5"));
                study.VariableAt(index)->ConstantDefault = true;
                study.VariableAt(index)->RecordingField = 30;
            }
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        InNewRecordsForm([&](TEntryFormBase &form) {
            ASSERT_EQ(CurrentName(form), QStringLiteral("C"));
            PressKey(Qt::Key_Up);
            EXPECT_EQ(CurrentName(form), QStringLiteral("B"));
            PressKey(Qt::Key_Up);
            EXPECT_EQ(CurrentName(form), QStringLiteral("A"));
            EXPECT_EQ(StudyRecordCount(), 0);
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("1/0"));
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(StudyRecordCount(), 0);
        m_window.reset();
    }
}

// ---- the record number -------------------------------------------------------------------------

TEST_F(EntryTypedText, TheRecordNumberShowsWholeForTheLargestRecordOfTheStudy)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) {
            const int n = study.AddVariable(QStringLiteral("N"), VarKind::NumMet);
            for (int record = 0; record < 150001; ++record)
                study.AppendRecord(false);
            study.SetCellText(150000, n, QStringLiteral("1"));
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        auto expectWhole = [](TEntryFormBase &form, const QString &text) {
            ASSERT_EQ(form.panelNumReg->text(), text);
            const QFontMetrics metrics(form.panelNumReg->font());
            EXPECT_GE(form.panelNumReg->contentsRect().width(), metrics.horizontalAdvance(text));
            // The keypad column label stands right of it.
            EXPECT_GT(form.etiCol->x(), form.panelNumReg->geometry().right());
        };
        InForm(Qt::Key_M, [&](TEntryFormBase &form) {
            PressKey(Qt::Key_End, Qt::ControlModifier);
            expectWhole(form, QStringLiteral("150001/150001"));
            PressKey(Qt::Key_Escape);
        });
        InNewRecordsForm([&](TEntryFormBase &form) {
            expectWhole(form, QStringLiteral("150002/150001"));
            PressKey(Qt::Key_Escape);
        });
        m_window.reset();
    }
}

// A narrow form keeps its row of buttons apart: every button, the record number and the keypad
// column stand whole inside the form, none over another; the help button reads whole.
TEST_F(EntryTypedText, InANarrowFormNothingInTheButtonRowOverlaps)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOn([recordingType](TEstudi &study) {
            study.AddVariable(QStringLiteral("N"), VarKind::NumMet);
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
        InNewRecordsForm([&](TEntryFormBase &form) {
            form.resize(200, form.height());
            Settle();
            EXPECT_EQ(form.btnAyuda->text(), QStringLiteral("Ayuda"));
            EXPECT_GE(form.btnAyuda->width(), form.btnAyuda->sizeHint().width())
                << "the caption reads whole";
            QWidget *row = form.btnAceptar->parentWidget();
            std::vector<QWidget *> shown;
            for (QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    shown.push_back(child);
            ASSERT_GE(shown.size(), 4u);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const std::string name = shown[i]->objectName().toStdString();
                EXPECT_TRUE(row->rect().contains(shown[i]->geometry()))
                    << name << " inside the form";
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << name << " over " << shown[j]->objectName().toStdString();
            }
            PressKey(Qt::Key_Escape);
        });
        m_window.reset();
    }
}

} // namespace
