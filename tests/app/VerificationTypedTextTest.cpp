// What becomes of the text typed into a verification form's editor, as the operator keys from the
// main window: every way of storing or leaving a record takes it through its row's acceptance
// first (the comparison with the stored value included), keys typed ahead each go to the row
// current when they are handled, and a date the form never accepted whole is never written.

#include "EntryFromMainWindow.h"
#include "app/entry/VerificationFormSession.h"
#include "app/entry/VerificationSession.h"
#include "model/study/Propietats.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace vexaldrin::test;

namespace {

enum Var
{
    NUMCUEST,
    SEXO,
    EDAD,
    NOMBRE,
    FECHA,
    HORA,
    CITA
};

const QString kGridCaption = QStringLiteral("Verificar datos");
const QString kPageCaption = QStringLiteral("Verificación de datos");
const QString kChoiceCaption = QStringLiteral("Selección de variables para validación de datos");
const QString kConditionCaption = QStringLiteral("Condición de los registros a verificar");
const QString kDifferenceCaption = QStringLiteral("Verificar entrada de datos");
const QString kEntryCaption = QStringLiteral("Introducir datos");

// The box that refuses a text the variable's kind cannot read.
QString Refusal(const QString &text, const QString &name, const QString &kind)
{
    return QStringLiteral("La entrada de datos \"") + text +
           QStringLiteral("\" de la variable\n\"") + name + QStringLiteral("\" de tipo ") + kind +
           QStringLiteral(" es incorrecta");
}

class VerificationTypedText : public EntryFromMainWindow
{
protected:
    // NUMCUEST (numbered from 0; the choice of variables preselects it to locate records), SEXO
    // (codes 1 and 2), EDAD, NOMBRE, FECHA (a date), HORA (a time), CITA (a date and time). Three
    // stored records: Eva, Luis and Ana. For the grid style the study has more than 500 variables
    // (logicals, which have no row), so that "Verificar" opens it.
    void StartOnPeople(bool grid)
    {
        StartOn([grid](TEstudi &study) {
            study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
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
            const char *const records[][7] = {
                {"0", "2", "34", "Eva", "01/02/2003", "10:00:00", "01/02/2003 10:00:00"},
                {"1", "1", "51", "Luis", "04/05/2006", "11:30:00", "04/05/2006 11:30:00"},
                {"2", "2", "27", "Ana", "07/08/2009", "12:45:00", "07/08/2009 12:45:00"},
            };
            for (const auto &values : records) {
                const int record = study.AppendRecord(false);
                for (int v = 0; v < 7; ++v)
                    study.SetCellText(record, v, QString::fromLatin1(values[v]));
            }
            while (grid && study.VariableCount() <= 500)
                study.AddVariable(QStringLiteral("L%1").arg(study.VariableCount()),
                                  VarKind::Booleana);
            study.Properties().TipusGrav = 3;
            study.Properties().VerifyShowStored = 1;
        });
    }

    // "Verificar" (Ctrl+V) over every record (the grid style's condition "NUMCUEST >= 0", every
    // variable chosen in the page style); the script runs on Luis, record 2 of 3. The script may
    // close the form, else Escape closes it (storing nothing).
    void OnLuis(bool grid, const std::function<void(TEntryFormBase &)> &script)
    {
        if (grid) {
            answerer.ExpectAndHandle(kConditionCaption, [](QWidget *) {
                TypeKeys(QStringLiteral("NUMCUEST >= 0"));
                PressKey(Qt::Key_A, Qt::AltModifier);
            });
        } else {
            answerer.ExpectAndHandle(kChoiceCaption, [](QWidget *) {
                PressKey(Qt::Key_A, Qt::ControlModifier); // every variable of the list
                PressKey(Qt::Key_Tab);                    // "Añadir selección"
                PressKey(Qt::Key_Space);
                PressKey(Qt::Key_A, Qt::AltModifier);
            });
        }
        answerer.ExpectAndHandle(grid ? kGridCaption : kPageCaption, [&](QWidget *dialog) {
            auto *form = dynamic_cast<TEntryFormBase *>(dialog);
            ASSERT_NE(form, nullptr);
            PressKey(Qt::Key_PageDown);
            ASSERT_EQ(form->panelNumReg->text(), QStringLiteral("2/3"));
            ASSERT_EQ(CurrentName(*form), QStringLiteral("NUMCUEST"));
            script(*form);
            if (form->isVisible())
                PressKey(Qt::Key_Escape);
            if (form->isVisible()) {
                ADD_FAILURE() << "Escape left the form open";
                form->done(QDialog::Rejected);
            }
        });
        PressKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // The page style's count of the values taken from the second keying.
    static int ErrorCountVariable(TEntryFormBase &form)
    {
        auto &session = dynamic_cast<TVerificationFormSession &>(form.Session());
        return session.Verification().ErrorCountVariable();
    }

    // The difference dialog, answered by key: the verification value is taken.
    void TakeTheVerificationValue()
    {
        answerer.ExpectAndHandle(kDifferenceCaption, [](QWidget *) {
            PressKey(Qt::Key_Right); // "Valor de verificación", beside the recorded one
            PressKey(Qt::Key_Return);
        });
    }

    // Down to the variable's row without accepting any.
    static void DownTo(TEntryFormBase &form, int variable)
    {
        for (int i = 0; i < 10 && form.Session().CurrentVariable() < variable; ++i)
            PressKey(Qt::Key_Down);
        ASSERT_EQ(form.Session().CurrentVariable(), variable);
    }
};

void Click(QWidget *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
}

// The page style's locate box, clicked and typed over.
void TypeIntoLocateBox(TEntryFormBase &form, const QString &text)
{
    auto *locate = form.findChild<QLineEdit *>(QStringLiteral("editVarLoc"));
    ASSERT_NE(locate, nullptr);
    QTest::mouseClick(locate, Qt::LeftButton);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), locate);
    PressKey(Qt::Key_A, Qt::ControlModifier);
    TypeKeys(text);
}

// "&Aceptar" in the grid style, "&Cerrar" in the page style, by its mnemonic.
void PressAcceptButton(TEntryFormBase &form)
{
    const QString caption = form.btnAceptar->text();
    PressKey(caption == QStringLiteral("&Cerrar") ? Qt::Key_C : Qt::Key_A, Qt::AltModifier);
}

// ---- unaccepted text when a record is stored or left -------------------------------------------

struct TWayOff
{
    const char *how;
    std::function<void(TEntryFormBase &)> act;
    const char *reached; // the record shown once the typed value was taken; "" the form closed
    bool pageOnly = false;
};

const std::vector<TWayOff> &WaysOff()
{
    using F = TEntryFormBase;
    auto button = [](F &form, const char *name) {
        return form.findChild<QToolButton *>(QLatin1String(name));
    };
    static const std::vector<TWayOff> ways = {
        {"Page Down", [](F &) { PressKey(Qt::Key_PageDown); }, "3/3"},
        {"Page Up", [](F &) { PressKey(Qt::Key_PageUp); }, "1/3"},
        {"Ctrl+Home", [](F &) { PressKey(Qt::Key_Home, Qt::ControlModifier); }, "1/3"},
        {"Ctrl+End", [](F &) { PressKey(Qt::Key_End, Qt::ControlModifier); }, "3/3"},
        {"Ir al primer registro", [](F &f) { Click(f.btnPriReg); }, "1/3"},
        {"Registro anterior", [](F &f) { Click(f.btnRegAnt); }, "1/3"},
        {"Registro siguiente", [](F &f) { Click(f.btnRegSig); }, "3/3"},
        {"Ir al último registro", [](F &f) { Click(f.btnUltReg); }, "3/3"},
        {"&Aceptar, &Cerrar", [](F &f) { PressAcceptButton(f); }, ""},
        {"Enter in the locate box",
         [](F &f) {
             TypeIntoLocateBox(f, QStringLiteral("2"));
             PressKey(Qt::Key_Return);
         },
         "3/3", true},
        {"Localizar registro por valor",
         [button](F &f) {
             TypeIntoLocateBox(f, QStringLiteral("0"));
             Click(button(f, "botoLoc"));
         },
         "1/3", true},
        {"the locate box's next value", [button](F &f) { Click(button(f, "botoValSeg")); }, "3/3",
         true},
        {"the locate box's previous value", [button](F &f) { Click(button(f, "botoValAnt")); },
         "1/3", true},
    };
    return ways;
}

// Grid or page style; the stored value typed again or another value.
class VerificationWaysOff : public VerificationTypedText,
                            public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

// Typed over EDAD of a stored record and not accepted: a text the variable refuses stops every way
// off with the refusal's box; the stored value typed again is taken without a question; another
// value goes through the difference dialog, is written (and counted in the page style), and the
// way goes on.
TEST_P(VerificationWaysOff, EveryWayOffARecordTakesTheTypedTextThroughItsAcceptanceFirst)
{
    const auto [grid, sameValue] = GetParam();
    StartOnPeople(grid);
    int age = 60;
    for (const TWayOff &way : WaysOff()) {
        if (grid && way.pageOnly)
            continue;
        SCOPED_TRACE(way.how);
        const QString stored = StudyCellText(1, EDAD);
        const QString value = sameValue ? stored : QString::number(++age);
        OnLuis(grid, [&](TEntryFormBase &form) {
            const int errors = grid ? -1 : ErrorCountVariable(form);
            DownTo(form, EDAD);
            TypeKeys(QStringLiteral("ab"));
            boxes.Clear();
            way.act(form);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().caption, kEntryCaption);
            EXPECT_EQ(boxes.Last().text, Refusal(QStringLiteral("ab"), QStringLiteral("EDAD"),
                                                 QStringLiteral("Numérica ordinal")));
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(QApplication::focusWidget(), form.memoDatos);
            EXPECT_EQ(EditorText(), QStringLiteral("ab"));
            EXPECT_EQ(StudyCellText(1, EDAD), stored);

            PressKey(Qt::Key_Backspace);
            PressKey(Qt::Key_Backspace);
            TypeKeys(value);
            if (!sameValue)
                TakeTheVerificationValue();
            boxes.Clear();
            way.act(form);
            EXPECT_TRUE(answerer.AllAnswered()) << "the difference dialog";
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            EXPECT_EQ(StudyCellText(1, EDAD), value);
            if (!grid) {
                EXPECT_EQ(StudyCellText(1, errors), sameValue ? QString() : QStringLiteral("1"));
            }
            if (*way.reached) {
                EXPECT_EQ(form.panelNumReg->text(), QString::fromLatin1(way.reached));
            } else {
                EXPECT_FALSE(form.isVisible());
            }
        });
    }
    EXPECT_EQ(StudyRecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(BothStyles, VerificationWaysOff,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "Grid" : "Page") +
                                    (std::get<1>(info.param) ? "StoredValue" : "AnotherValue");
                         });

// A list typed item by item and not yet ended with its separator is taken as complete when the
// record is left, as the second Enter would take it.
TEST_F(VerificationTypedText, LeavingTakesAListTypedWithoutItsLastSeparatorAsComplete)
{
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "page");
        StartOn([grid](TEstudi &study) {
            study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
            const int medios = study.AddVariable(QStringLiteral("MEDIOS"), VarKind::Multiple);
            for (int code = 1; code <= 4; ++code)
                study.VariableAt(medios)->AddCode(QStringLiteral("C%1").arg(code),
                                                  QString::number(code));
            study.AddVariable(QStringLiteral("NOTA"), VarKind::Alfanumerica);
            const char *const records[][3] = {{"1", "1;2", "a"}, {"2", "3", "b"}, {"3", "4", "c"}};
            for (const auto &values : records) {
                const int record = study.AppendRecord(false);
                for (int v = 0; v < 3; ++v)
                    study.SetCellText(record, v, QString::fromLatin1(values[v]));
            }
            while (grid && study.VariableCount() <= 500)
                study.AddVariable(QStringLiteral("L%1").arg(study.VariableCount()),
                                  VarKind::Booleana);
            study.Properties().TipusGrav = 3;
        });
        OnLuis(grid, [&](TEntryFormBase &form) {
            DownTo(form, 1);
            TypeKeys(QStringLiteral("3"));
            boxes.Clear();
            PressKey(Qt::Key_PageDown);
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
            // Left after its first Enter, waiting for the next item: taken, another list.
            DownTo(form, 1);
            TypeKeys(QStringLiteral("1;4"));
            PressKey(Qt::Key_Return);
            EXPECT_EQ(EditorText(), QStringLiteral("1;4;"));
            TakeTheVerificationValue();
            PressAcceptButton(form);
            EXPECT_TRUE(answerer.AllAnswered()) << "the difference dialog";
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(StudyCellText(1, 1), QStringLiteral("3"));
        EXPECT_EQ(StudyCellText(2, 1), QStringLiteral("1;4"));
        m_window.reset();
    }
}

// A list its codes refuse is never stored by verification: each way off takes it through the
// acceptance again and is refused again, after Enter too; a time with hours and minutes is
// taken whole by a way off.
TEST_F(VerificationTypedText, ARefusedListIsNeverStoredAndATimeIsTakenWholeByAWayOff)
{
    const QString gridRefusal = QStringLiteral(
        "El(los) código(s)  \"9\" de la variable\n\"AFICIONES\" de tipo Múltiple no está(n) "
        "definido(s)");
    const QString pageRefusal = QStringLiteral(
        "El código \"2;9\" de la variable\n\"AFICIONES\" de tipo Múltiple no está definido");
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "page");
        StartOn([grid](TEstudi &study) {
            AddHobbies(study);
            while (grid && study.VariableCount() <= 500)
                study.AddVariable(QStringLiteral("L%1").arg(study.VariableCount()),
                                  VarKind::Booleana);
            study.Properties().TipusGrav = 3;
        });
        for (const bool byEnter : {false, true}) {
            SCOPED_TRACE(byEnter ? "Enter first" : "typed only");
            OnLuis(grid, [&](TEntryFormBase &form) {
                DownTo(form, 1);
                TypeKeys(QStringLiteral("2;9"));
                if (byEnter) {
                    PressKey(Qt::Key_Return);
                    EXPECT_EQ(EditorText(), QStringLiteral("2;9;"));
                }
                boxes.Clear();
                for (int press = 1; press <= 2; ++press) {
                    PressAcceptButton(form);
                    ASSERT_EQ(boxes.Boxes().size(), std::size_t(press));
                    EXPECT_EQ(boxes.Last().text, grid ? gridRefusal : pageRefusal);
                    EXPECT_TRUE(form.isVisible());
                }
            });
            EXPECT_EQ(StudyCellText(1, 1), QStringLiteral("3"));
        }
        OnLuis(grid, [&](TEntryFormBase &form) {
            DownTo(form, 2);
            TypeKeys(QStringLiteral("11:30"));
            boxes.Clear();
            PressAcceptButton(form);
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(StudyCellText(1, 2), QStringLiteral("11:30:00"));
        m_window.reset();
    }
}

// ---- date and time fragments -------------------------------------------------------------------

// A date, or the date of a date and time, waits for its next part: a way off stops there once,
// showing it and saying so, and leaves the stored value when taken again. A time after a date that is not
// whole, and a text no time reads, are refused. Nothing the form did not accept whole is written,
// and no difference is asked for it.
class VerificationFragments : public VerificationTypedText,
                              public ::testing::WithParamInterface<bool>
{
};

TEST_P(VerificationFragments, ADateOrTimeTheFormNeverAcceptedWholeIsNeverWritten)
{
    const struct
    {
        int variable;
        const char *typed;
        const char *shown;   // the editor once the way off stopped
        const char *refused; // the kind named by the refusal's box; "" when the value waits
    } fragments[] = {
        {FECHA, "12", "12/", ""},
        {FECHA, "12:30", "12:30/", ""},
        {HORA, "12/05", "12/05", "Hora"},
        {CITA, "12", "12/", ""},
        {CITA, "12/05", "12/05/", ""},
        {CITA, "12:30", "12:30/", ""},
        {CITA, "12/05 10:00", "12/05 10:00", "Fecha/Hora"},
    };
    const bool grid = GetParam();
    StartOnPeople(grid);
    for (const auto &f : fragments) {
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(f.typed);
            SCOPED_TRACE(accept ? "&Aceptar, &Cerrar" : "Page Down");
            const double stored = CurrentStudy()->GetCellNumber(1, f.variable);
            OnLuis(grid, [&](TEntryFormBase &form) {
                auto wayOff = [&] {
                    if (accept)
                        PressAcceptButton(form);
                    else
                        PressKey(Qt::Key_PageDown);
                };
                DownTo(form, f.variable);
                TypeKeys(QString::fromLatin1(f.typed));
                boxes.Clear();
                wayOff();
                const QString name = CurrentStudy()->VariableAt(f.variable)->GetName();
                if (*f.refused) {
                    ASSERT_EQ(boxes.Boxes().size(), 1u);
                    EXPECT_EQ(boxes.Last().text, Refusal(QString::fromLatin1(f.typed), name,
                                                         QString::fromUtf8(f.refused)));
                } else {
                    // The way off stopped at a value waiting for its next part: it says so.
                    ASSERT_EQ(boxes.Boxes().size(), 1u);
                    EXPECT_EQ(boxes.Last().caption, kEntryCaption);
                    EXPECT_EQ(boxes.Last().text, QStringLiteral("El valor \"") +
                                                     QString::fromLatin1(f.shown) +
                                                     QStringLiteral("\" de la variable \"") + name +
                                                     QStringLiteral("\" no está completo"));
                }
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("2/3"));
                EXPECT_EQ(form.Session().CurrentVariable(), f.variable);
                EXPECT_EQ(EditorText(), QString::fromLatin1(f.shown));
                if (!*f.refused) {
                    // Nothing more was typed: the way off leaves the stored value.
                    boxes.Clear();
                    wayOff();
                    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
                    if (accept) {
                        EXPECT_FALSE(form.isVisible());
                    } else {
                        EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
                    }
                }
            });
            EXPECT_EQ(CurrentStudy()->GetCellNumber(1, f.variable), stored);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothStyles, VerificationFragments, ::testing::Bool(),
                         [](const auto &info) {
                             return std::string(info.param ? "Grid" : "Page");
                         });

// ---- keys typed ahead --------------------------------------------------------------------------

TEST_F(VerificationTypedText, KeysTypedAheadEachGoToTheRowCurrentWhenTheyAreHandled)
{
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "page");
        StartOnPeople(grid);
        OnLuis(grid, [&](TEntryFormBase &form) {
            // The program is busy while the operator types: every key waits in the queue before
            // the first is handled. Luis keyed again whole, which ends his record; the next one
            // begun, loaded afresh by Page Down (the last selected record), and begun again.
            boxes.Clear();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_EQ(focus, form.memoDatos);
            const QString keys = QStringLiteral("1\r1\r51\rLuis\r04/05/2006\r11:30:00\r"
                                                "04/05/2006 11:30:00\r2\r\x1f"
                                                "2\r2\r");
            for (const QChar c : keys) {
                const bool pageDown = c == QChar(0x1f);
                const bool enter = c == QLatin1Char('\r');
                const Qt::Key key = pageDown ? Qt::Key_PageDown
                                    : enter  ? Qt::Key_Return
                                             : Qt::Key(c.toUpper().unicode());
                const QString text = pageDown ? QString() : QString(c);
                QCoreApplication::postEvent(
                    focus, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
                QCoreApplication::postEvent(
                    focus, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
            }
            Settle();
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
            EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("3/3"));
            EXPECT_EQ(Shown(form, NUMCUEST), QStringLiteral("2"));
            EXPECT_EQ(Shown(form, SEXO), QStringLiteral("2"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(EditorText(), QString());
        });
        EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("51"));
        EXPECT_EQ(StudyCellText(1, NOMBRE), QStringLiteral("Luis"));
        m_window.reset();
    }
}

} // namespace
