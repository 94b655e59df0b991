/*
 * Tests the grid and page data entry forms by driving them with real key presses and mouse clicks
 * through QTest, using GoogleTest. Each fixture builds a small survey in the current study, opens
 * a TEntrySession on a record, builds the form over that session and shows it. After every input
 * it settles the event queue and then checks the current variable, the shown and stored values,
 * and the message boxes and sounds that the recorders captured. Answers for message boxes are
 * queued on MessageBoxRecorder before the click that raises them, and modal dialogs are handled by
 * a ModalDialogAnswerer created before the action that opens them. Other suites cover how the form
 * style is chosen, re-keying stored household interviews into new records, and the code list
 * popup's values, height, preselection and placement.
 */
#include "app/EntryFormServices.h"
#include "app/EntryLauncher.h"
#include "app/FRCodErr.h"
#include "app/FRIrReg.h"
#include "app/FRLisCod.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/entry/EntrySession.h"
#include "ModalDialogAnswerer.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/study/Propietats.h"
#include "model/study/StudyDefinitions.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "platform/MessageBoxes.h"
#include "support/MessageBoxRecorder.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::SoundRecorder;

namespace {

// The enum's values are used directly as variable indexes, for example VariableAt(EDAD), so they
// must follow the order in which BuildSurvey adds variables to the emptied study.
enum Var { SEXO, EDAD, TRABAJA, HTRAB, MEDIOS, COMENT, OPINION };

const QString kEntryCaption = QStringLiteral("Introducir datos");
// This is the caption of the box shown when a jump ends the interview, and the jump test checks
// it.
const QString kEndCaption = QStringLiteral("Final entrevista");

// A small survey: SEXO (codes 1, 2), EDAD (metric, 18 to 99), TRABAJA (codes 1, 2; starts a
// page; 2 jumps to COMENT), HTRAB (hours worked, metric; more than 80 refused by a control), MEDIOS (multiple
// response, codes 1 to 4), COMENT (text; "fin" ends the interview), OPINION (codes 1, 2; required;
// a filter ends the interview on arrival when EDAD is above 90). The codes' fields are one
// character long, EDAD's two: those are accepted as soon as they are full.
void BuildSurvey()
{
    // The study is cleared after it is created so that the first added variable gets index 0,
    // which matches SEXO in the enum.
    CreateCurrentStudy();
    StudyClear();
    TEstudi &study = *CurrentStudy();
    // The lambda adds a variable of the given kind and its codes, each code's value written as the
    // decimal text of the int, and sets RecordingField. The tests rely on a field of 0 never being
    // complete, so HTRAB and COMENT are accepted only by Enter.
    auto add = [&](const char *name, int kind, std::vector<std::pair<const char *, int>> codes,
                   int field) {
        const int index = StudyAddVariable(QString::fromLatin1(name), kind);
        for (const auto &[label, value] : codes)
            study.VariableAt(index)->AddCode(QString::fromUtf8(label), QString::number(value));
        study.VariableAt(index)->RecordingField = field;
        return index;
    };
    add("SEXO", VarKind::CatNom, {{"Hombre", 1}, {"Mujer", 2}}, 1);
    add("EDAD", VarKind::NumMet, {}, 2);
    // The range text makes 17 a refused value, which the first test checks with the "Valor no
    // permitido" box.
    study.VariableAt(EDAD)->SetValuesText(QStringLiteral("18_99"));
    add("TRABAJA", VarKind::CatNom, {{"Sí", 1}, {"No", 2}}, 1);
    // The break is seen in the forms as a "Página 2" separator row in the grid and as a page panel
    // in the page form.
    study.VariableAt(TRABAJA)->PageBreak = true;
    add("HTRAB", VarKind::NumMet, {}, 0);
    add("MEDIOS", VarKind::Multiple, {{"Radio", 1}, {"Prensa", 2}, {"Televisión", 3}, {"Internet", 4}}, 1);
    add("COMENT", VarKind::Alfanumerica, {}, 0);
    add("OPINION", VarKind::CatNom, {{"Bien", 1}, {"Mal", 2}}, 1);
    // The tests rely on this flag for OPINION being required: Enter on its empty field shows the
    // "Imprescindible" box and leaves "&" in the editor.
    study.VariableAt(OPINION)->CarriedFlag2 = 1;
    // Each rule is wrapped in EXPECT_TRUE, so a rule the study refuses fails the test instead of
    // silently leaving the survey without it. The jump to COMENT makes the skipped HTRAB and
    // MEDIOS show "-".
    EXPECT_TRUE(study.AddJump(TRABAJA, QStringLiteral("COMENT"), true, QString(), QStringLiteral("TRABAJA = 2")));
    EXPECT_TRUE(study.AddControl(HTRAB, QStringLiteral("HTRAB > 80"), QStringLiteral("Demasiadas horas"), false, true));
    // With an empty target this jump ends the interview, and the tests then expect the end box and
    // "-" stored for OPINION.
    EXPECT_TRUE(study.AddJump(COMENT, QString(), true, QString(), QStringLiteral("COMENT = \"fin\"")));
    // The text "Mayor de 90" is the one that appears in the box when the filter ends the
    // interview.
    EXPECT_TRUE(study.AddFilter(OPINION, QString(), true, QStringLiteral("Mayor de 90"), QStringLiteral("EDAD > 90")));
    // Setting modified to false lets the first test see StudyModified turn true only because a
    // keyed record was stored.
    SetStudyModified(false);
}

// The record is appended and its cells are filled by position, so the texts must follow the Var
// order, one per variable.
void AddRecord(std::vector<QString> texts)
{
    const int record = StudyAppendRecord(false);
    for (std::size_t v = 0; v < texts.size(); ++v)
        StudySetCellText(record, int(v), texts[v]);
}

} // namespace

// GoogleTest finds this overload through argument-dependent lookup on QString, so a failed
// comparison prints the text in quotes, as UTF-8, instead of raw bytes.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Types the text key by key; characters QTest has no key for arrive as text alone.
void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // An ASCII character goes through keyClick, which gives it a real key code. Any other
        // character, such as "ñ", is sent as a Key_unknown press and release that carry the
        // character as their text.
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Several passes are made so that events posted while earlier ones are handled, such as zero-time
// timers, are also delivered before the test checks the form.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// Drives one entry form over the survey with real keys, as the user would.
class EntryFormTest : public ::testing::TestWithParam<TEntryFormStyle>
{
protected:
    void SetUp() override { BuildSurvey(); }
    // The form is destroyed before the session because it was built on a reference to that
    // session. CalcCentreMode is a global that one test sets, so it is reset here for every test.
    void TearDown() override
    {
        form.reset();
        session.reset();
        CalcCentreMode = false;
        StudyClear();
    }

    bool Grid() const { return GetParam() == TEntryFormStyle::Grid; }

    // The session policy has to match the form style. The grid form gets 1 as its third argument
    // when the record is the one past the end, which is a new record. For example, Open(0) on an
    // empty study passes 1 and the panel shows "1/0".
    void Open(int record, int layout = 1)
    {
        session = std::make_unique<TEntrySession>(Grid() ? TEntryPolicy::GridForm() : TEntryPolicy::PageForm(),
                                                  services);
        ASSERT_TRUE(session->Open(record));
        if (Grid())
            form = std::make_unique<TformRegDat>(nullptr, *session, record == StudyRecordCount() ? 1 : 0);
        else
            form = std::make_unique<TFormRegDatNuevo>(nullptr, *session, layout);
        form->show();
        Settle();
    }

    void Type(const QString &text)
    {
        // Keys go to memoDatos, the single editor that both forms place over the current field.
        QTest::keyClicks(form->memoDatos, text);
        Settle();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->memoDatos, key, modifiers);
        Settle();
    }
    void Replace(const QString &text)
    {
        // Ctrl+A selects the editor's text, so the typed text replaces a refused or stored value
        // instead of being added to it.
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(text);
    }
    void Click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    QString CurrentName() const
    {
        // The result is empty when VariableAt finds no variable for the session's current index.
        const TVariable *v = CurrentStudy()->VariableAt(session->CurrentVariable());
        return v ? v->GetName() : QString();
    }
    // What the form shows as the value of the variable.
    QString Shown(int variable) const
    {
        const int row = session->Rows().IndexOfVariable(variable);
        if (auto *grid = dynamic_cast<TformRegDat *>(form.get()))
            return grid->Model()->index(row, 1).data().toString();
        return static_cast<TFormRegDatNuevo *>(form.get())->EditBox(row)->text();
    }
    QString LastBox() const { return boxes.Boxes().empty() ? QString() : boxes.Last().text; }

    // The recorders are declared before the services and the form, so they are destroyed after
    // them and capture every box and sound the form produces.
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    TEntryFormServices services;
    std::unique_ptr<TEntrySession> session;
    std::unique_ptr<TEntryFormBase> form;
};

// The third argument names each instance Grid or Page, so every TEST_P below runs once per form.
INSTANTIATE_TEST_SUITE_P(BothForms, EntryFormTest,
                         ::testing::Values(TEntryFormStyle::Grid, TEntryFormStyle::Page),
                         [](const auto &info) {
                             return info.param == TEntryFormStyle::Grid ? "Grid" : "Page";
                         });

TEST_P(EntryFormTest, KeysAWholeInterviewWithTheKeyboardAlone)
{
    Open(0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Registrar/Modificar datos"));
    // The panel reads position/count: here the first, new record of a study with none stored.
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/0"));
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
    EXPECT_FALSE(form->btnNueReg->isEnabled());

    Type(QStringLiteral("1")); // a full field is accepted by itself
    EXPECT_EQ(Shown(SEXO), QStringLiteral("1"));
    EXPECT_EQ(CurrentName(), QStringLiteral("EDAD"));

    Type(QStringLiteral("17"));
    EXPECT_EQ(LastBox(), QStringLiteral("Valor no permitido"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Aviso"));
    // Only the grid form beeps on a refused value, and both forms show the same box.
    EXPECT_EQ(sounds.messageBeeps, Grid() ? 1 : 0);
    EXPECT_EQ(CurrentName(), QStringLiteral("EDAD"));
    // A refused value stays in the editor and the current variable does not change.
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("17"));
    Replace(QStringLiteral("45"));
    EXPECT_EQ(CurrentName(), QStringLiteral("TRABAJA")) << "past the page separator";

    Type(QStringLiteral("1"));
    // HTRAB's field of 0 means "90" waits for Enter, and then the control refuses it. The grid
    // builds the full control message, while the page form shows only the control's text.
    Type(QStringLiteral("90"));
    Key(Qt::Key_Return);
    EXPECT_EQ(LastBox(), Grid() ? QStringLiteral("Se cumple el control número 1: HTRAB > 80\nde la variable "
                                                 "\"HTRAB\"\nNo se puede continuar\nDemasiadas horas")
                                : QStringLiteral("Demasiadas horas"));
    Replace(QStringLiteral("40"));
    Key(Qt::Key_Return);
    EXPECT_EQ(CurrentName(), QStringLiteral("MEDIOS"));

    // Each answer is completed by itself; the list grows past the field's seven characters.
    Type(QStringLiteral("1234"));
    // Each code is followed by ";" as soon as it is typed, because MEDIOS's field holds a single
    // character per answer.
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("1;2;3;4;"));
    Type(QStringLiteral("5"));
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("1;2;3;4;")) << "typing stops at the field length";
    Key(Qt::Key_Return);
    // The trailing ";" is dropped when the value is accepted.
    EXPECT_EQ(Shown(MEDIOS), QStringLiteral("1;2;3;4"));
    EXPECT_EQ(CurrentName(), QStringLiteral("COMENT"));

    Type(QStringLiteral("Sin mas"));
    Key(Qt::Key_Return);
    EXPECT_EQ(CurrentName(), QStringLiteral("OPINION"));
    Key(Qt::Key_Return); // the enter value, "&" (no answer), is missing
    EXPECT_EQ(LastBox(), QStringLiteral("La variable OPINION ha sido marcada como Imprescindible por lo que "
                                        "debe ser grabada"));
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("&"));
    // The code fills OPINION's one-character field, which completes the last variable and so
    // stores the whole record.
    Replace(QStringLiteral("1"));

    // The last variable stores the record and the next new one is shown.
    ASSERT_EQ(StudyRecordCount(), 1);
    const std::vector<QString> stored = {"1", "45", "1", "40", "1;2;3;4", "Sin mas", "1"};
    for (int v = SEXO; v <= OPINION; ++v)
        EXPECT_EQ(StudyCellText(0, v), stored[std::size_t(v)]) << v;
    // After the store the form moves to a new record, the second of one stored.
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/1"));
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
    EXPECT_EQ(Shown(EDAD), QString());
    EXPECT_TRUE(StudyModified());
}

TEST_P(EntryFormTest, AJumpFillsTheSkippedFieldsAndAnEndJumpEndsTheInterviewWithItsBox)
{
    Open(0);
    // SEXO 2, EDAD 30, then TRABAJA 2: each value fills its field, and the last one makes the jump
    // to COMENT hold.
    Type(QStringLiteral("2"));
    Type(QStringLiteral("30"));
    Type(QStringLiteral("2"));
    EXPECT_EQ(CurrentName(), QStringLiteral("COMENT"));
    EXPECT_EQ(Shown(HTRAB), QStringLiteral("-"));
    EXPECT_EQ(Shown(MEDIOS), QStringLiteral("-"));

    Type(QStringLiteral("fin"));
    Key(Qt::Key_Return);
    // The two forms word the end-of-interview box differently, so the expected text depends on the
    // style.
    EXPECT_EQ(LastBox(), Grid() ? QStringLiteral("Se ha cumplido un salto que finalizará con la entrevista")
                                : QStringLiteral("Se ha cumplido un salto/filtro que finalizará con la entrevista"));
    EXPECT_EQ(boxes.Last().caption, kEndCaption);
    ASSERT_EQ(StudyRecordCount(), 1);
    EXPECT_EQ(StudyCellText(0, HTRAB), QStringLiteral("-"));
    // The interview ended before OPINION was reached, so it is stored as "-" like the jumped
    // fields.
    EXPECT_EQ(StudyCellText(0, OPINION), QStringLiteral("-"));
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/1"));
}

TEST_P(EntryFormTest, AFilterThatHoldsOnArrivalEndsTheInterview)
{
    Open(0);
    Type(QStringLiteral("1"));
    Type(QStringLiteral("95"));
    // TRABAJA 2 jumps to COMENT. Enter on "x" moves to OPINION, whose filter holds on arrival
    // because EDAD is 95, above 90.
    Type(QStringLiteral("2"));
    Type(QStringLiteral("x"));
    Key(Qt::Key_Return);
    EXPECT_EQ(LastBox(), QStringLiteral("Se ha cumplido un filtro que finalizará con la entrevista.\nMayor de 90"));
    ASSERT_EQ(StudyRecordCount(), 1);
    EXPECT_EQ(StudyCellText(0, COMENT), QStringLiteral("x"));
    EXPECT_EQ(StudyCellText(0, OPINION), QStringLiteral("-"));
}

TEST_P(EntryFormTest, PageKeysAndButtonsMoveBetweenStoredRecords)
{
    AddRecord({"1", "20", "1", "10", "1", "a", "1"});
    AddRecord({"2", "30", "1", "20", "2", "b", "2"});
    AddRecord({"1", "40", "2", "-", "-", "c", "1"});
    Open(0);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/3"));
    EXPECT_EQ(Shown(EDAD), QStringLiteral("20"));
    // On the first stored record the button for the first record is disabled, while the button for
    // the last record stays enabled.
    EXPECT_FALSE(form->btnPriReg->isEnabled());
    EXPECT_TRUE(form->btnUltReg->isEnabled());

    Key(Qt::Key_PageDown);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/3"));
    EXPECT_EQ(Shown(COMENT), QStringLiteral("b"));
    // Ctrl+End goes to the last record and Ctrl+Home goes to the first, while PageDown and PageUp
    // step by one.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("3/3"));
    EXPECT_FALSE(form->btnRegSig->isEnabled());
    Key(Qt::Key_PageUp);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/3"));
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/3"));

    // A changed value is stored by the move.
    Replace(QStringLiteral("2"));
    Click(form->btnUltReg);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("3/3"));
    // Record 0's SEXO changed from 1 to 2 when the form moved to the last record.
    EXPECT_EQ(StudyCellText(0, SEXO), QStringLiteral("2"));

    // On a new record the typed rows are dropped by a move, once the operator agrees.
    Click(form->btnNueReg);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("4/3"));
    Type(QStringLiteral("1"));
    // The answer is queued before the click because the box is raised while the click is being
    // handled.
    boxes.Answer(vexaldrin::IdYes);
    Click(form->btnRegAnt);
    EXPECT_EQ(LastBox(), QStringLiteral("Los datos tecleados en este registro no se han guardado. "
                                        "¿Desea salir sin guardarlos?"));
    // The typed SEXO was dropped: the count stays 3 and the form shows the last stored record.
    EXPECT_EQ(StudyRecordCount(), 3);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("3/3"));
}

TEST_P(EntryFormTest, DeletingAsksFirstAndShowsTheNextRecord)
{
    AddRecord({"1", "20", "1", "10", "1", "a", "1"});
    AddRecord({"2", "30", "1", "20", "2", "b", "2"});
    Open(0);
    // Answering No to the confirmation leaves both records in place.
    boxes.Answer(vexaldrin::IdNo);
    Click(form->btnBorReg);
    EXPECT_EQ(LastBox(), QStringLiteral("¿ Está seguro que desea borrar el registro ?"));
    EXPECT_EQ(StudyRecordCount(), 2);

    boxes.Answer(vexaldrin::IdYes);
    Click(form->btnBorReg);
    // After deleting record 1, the former second record, with COMENT "b", becomes 1/1.
    EXPECT_EQ(StudyRecordCount(), 1);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("1/1"));
    EXPECT_EQ(Shown(COMENT), QStringLiteral("b"));
}

TEST_P(EntryFormTest, SearchShowsTheRecordThatMeetsTheConditionAndThenSaysThereIsNoOther)
{
    AddRecord({"1", "20", "1", "10", "1", "a", "1"});
    AddRecord({"2", "30", "1", "20", "2", "b", "2"});
    AddRecord({"1", "40", "2", "-", "-", "c", "1"});
    Open(0);
    {
        // The answerer must exist before the click so that it can handle the search dialog once
        // exec starts. AllAnswered confirms that the dialog really opened.
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [](QWidget *dialog) {
            auto *search = static_cast<TformIrReg *>(dialog);
            // The handler sets the condition and checks radioPrinc and radioAdelante before
            // accepting. Records with EDAD 30 and 40 match, and the first record, with 20, does
            // not.
            search->memoCon->setPlainText(QStringLiteral("EDAD > 25"));
            search->radioPrinc->setChecked(true);
            search->radioAdelante->setChecked(true);
            search->btnAceptar->click();
        });
        Click(form->btnIrReg);
        EXPECT_TRUE(answerer.AllAnswered());
    }
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/3"));
    EXPECT_TRUE(form->btnIrSig->isEnabled());
    Click(form->btnIrSig);
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("3/3"));
    Click(form->btnIrSig);
    // When no later match exists, a box says so, the panel stays on 3/3 and the study's current
    // record reads -1.
    EXPECT_EQ(LastBox(), QStringLiteral("No se han encontrado más registros que cumplan la condición"));
    EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("3/3"));
    EXPECT_EQ(StudyCurrentRecord(), -1);
}

TEST_P(EntryFormTest, AcceptStoresTheRecordAndClosesCancelDropsIt)
{
    Open(0);
    // SEXO 2 is typed, so the record has unsaved data and cancelling must ask first.
    Type(QStringLiteral("2"));
    // A value typed: leaving without it is asked first.
    boxes.Answer(vexaldrin::IdYes);
    Click(form->btnCancelar);
    EXPECT_EQ(LastBox(), QStringLiteral("Los datos tecleados en este registro no se han guardado. "
                                        "¿Desea salir sin guardarlos?"));
    // Cancel hides the form and clears EntryFormActive, and the new record is not stored.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(StudyRecordCount(), 0);
    EXPECT_FALSE(EntryFormActive);

    Open(0);
    Click(form->btnAceptar);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(StudyRecordCount(), 0) << "nothing typed, nothing stored";

    Open(0);
    Type(QStringLiteral("2"));
    Type(QStringLiteral("33"));
    Click(form->btnAceptar);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_EQ(StudyRecordCount(), 1);
    EXPECT_EQ(StudyCellText(0, SEXO), QStringLiteral("2"));
    EXPECT_EQ(StudyCellText(0, EDAD), QStringLiteral("33"));
    // TRABAJA was never reached, so its cell is empty rather than "-".
    EXPECT_EQ(StudyCellText(0, TRABAJA), QString());
}

TEST_P(EntryFormTest, TheCodeListWritesTheChosenCodeByKeyboardAndByMouse)
{
    Open(0);
    {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Lista de códigos"), [](QWidget *dialog) {
            auto *list = static_cast<TformLisCod *>(dialog)->listboxCod;
            EXPECT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(1)->text(), QStringLiteral("Mujer"));
            // Two Down keys land on "Mujer", and Return writes its value, 2, into the editor.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        // Alt+Down opens the code list for the current variable.
        Key(Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("2"));
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO")) << "the choice is not accepted by itself";
    Key(Qt::Key_Return);
    EXPECT_EQ(StudyCellText(-1, SEXO), QStringLiteral("2")); // record -1 reads the rows
    EXPECT_EQ(Shown(SEXO), QStringLiteral("2"));

    // Multiple response: the codes already there are preselected; a double click chooses.
    session->SelectRow(session->Rows().IndexOfVariable(MEDIOS));
    Settle();
    Type(QStringLiteral("2"));
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("2;"));
    {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Lista de códigos"), [](QWidget *dialog) {
            auto *list = static_cast<TformLisCod *>(dialog)->listboxCod;
            EXPECT_TRUE(list->item(1)->isSelected());
            const QRect item = list->visualItemRect(list->item(3));
            // The double click on item 3, "Internet", adds its value 4 to the codes already in the
            // field.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        });
        Key(Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("2;4"));

    // Escape leaves the field as it was.
    {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Lista de códigos"), [](QWidget *dialog) {
            QTest::keyClick(static_cast<TformLisCod *>(dialog)->listboxCod, Qt::Key_Escape);
        });
        Key(Qt::Key_Down, Qt::AltModifier);
    }
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral("2;4"));
}

TEST_P(EntryFormTest, KeypadKeysAreConvertedToCodesInColumnCodeMode)
{
    // CalcCentreMode turns on the keypad conversion. SEXO gets RecordingType 1 and MEDIOS
    // RecordingType 2, each with codes up to 24, so that codes of two digits exist.
    CalcCentreMode = true;
    TEstudi &study = *CurrentStudy();
    study.VariableAt(SEXO)->RecordingType = 1;
    for (int code = 3; code <= 24; ++code)
        study.VariableAt(SEXO)->AddCode(QStringLiteral("C%1").arg(code), QString::number(code));
    study.VariableAt(SEXO)->RecordingField = 0;
    study.VariableAt(MEDIOS)->RecordingType = 2;
    for (int code = 5; code <= 24; ++code)
        study.VariableAt(MEDIOS)->AddCode(QStringLiteral("M%1").arg(code), QString::number(code));
    Open(0);
    EXPECT_EQ(form->memoDatos->parentWidget() != nullptr, true);

    Type(QStringLiteral(".3")); // the keypad's "." steps to the next group
    // The editor shows the keys as typed, ";3", and the code they stand for, 13, is what gets
    // stored.
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral(";3"));
    EXPECT_EQ(form->etiCol->isVisible(), Grid()) << "the page form shows it for multiple responses only";
    Key(Qt::Key_Return);
    EXPECT_EQ(Shown(SEXO), QStringLiteral("13"));

    session->SelectRow(session->Rows().IndexOfVariable(MEDIOS));
    Settle();
    Type(QStringLiteral("0+"));
    EXPECT_TRUE(form->etiCol->isVisible());
    // During multiple-response entry the label shows the column the keys refer to.
    EXPECT_EQ(form->etiCol->text(), QStringLiteral("Columna 1"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    // Two Enters are needed: the first accepts the keys typed so far, and the second ends the
    // list, which is stored as "10;12".
    EXPECT_EQ(Shown(MEDIOS), QStringLiteral("10;12"));

    // Stored codes come back as keys.
    session->SelectRow(session->Rows().IndexOfVariable(SEXO));
    Settle();
    EXPECT_EQ(form->memoDatos->text(), QStringLiteral(";3"));
}

// ---- the grid form -------------------------------------------------------------------------------

class GridFormTest : public EntryFormTest
{
protected:
    // This cast is valid only because the suite is instantiated with the Grid style alone.
    TformRegDat &GridForm() { return static_cast<TformRegDat &>(*form); }
};

INSTANTIATE_TEST_SUITE_P(Grid, GridFormTest, ::testing::Values(TEntryFormStyle::Grid));

TEST_P(GridFormTest, RowsShowNamesValuesCodeNamesAndPageSeparators)
{
    AddRecord({"2", "20", "1", "10", "1;3", "a", "1"});
    Open(0);
    const TEntryRowsModel &model = *GridForm().Model();
    // There are eight rows: the seven variables plus the separator at row 2, for which
    // VariableOfRow returns -1.
    ASSERT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Valores/Códigos"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Nombre de códigos"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("SEXO"));
    EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("Página 2"));
    EXPECT_EQ(model.VariableOfRow(2), -1);
    // Row 5 is MEDIOS, shifted one row down by the separator.
    EXPECT_EQ(model.index(5, 1).data().toString(), QStringLiteral("1;3"));

    // The editor lies over the value cell of the current row.
    const QRect cell = GridForm().gridDatos->visualRect(model.index(0, 1));
    // The editor's parent widget, not the editor itself, is what is sized to the value cell.
    EXPECT_EQ(form->memoDatos->parentWidget()->geometry(), cell);
    EXPECT_TRUE(GridForm().btnLisCod->isEnabled());

    // Clicking the code-name column puts the editor into the value column of that row.
    const QRect codes = GridForm().gridDatos->visualRect(model.index(3, 2));
    // A click on column 2 of row 3, TRABAJA's code names, makes TRABAJA current, and the editor
    // moves to column 1.
    QTest::mouseClick(GridForm().gridDatos->viewport(), Qt::LeftButton, Qt::NoModifier, codes.center());
    Settle();
    EXPECT_EQ(CurrentName(), QStringLiteral("TRABAJA"));
    EXPECT_EQ(GridForm().gridDatos->currentIndex().column(), 1);
    EXPECT_EQ(form->memoDatos->parentWidget()->geometry(), GridForm().gridDatos->visualRect(model.index(3, 1)));

    // Up passes back over the separator.
    Key(Qt::Key_Up);
    EXPECT_EQ(CurrentName(), QStringLiteral("EDAD"));
    EXPECT_FALSE(GridForm().btnLisCod->isEnabled()) << "EDAD has no codes";
}

TEST_P(GridFormTest, TheUndefinedCodeDialogRefusesAcceptsOrAddsTheCode)
{
    // UndefinedCodeDialog is a member of TVariableFisica, so SEXO must be one. The ASSERT stops
    // the test before the null pointer would be used.
    auto *sexo = dynamic_cast<TVariableFisica *>(CurrentStudy()->VariableAt(SEXO));
    ASSERT_NE(sexo, nullptr);
    sexo->UndefinedCodeDialog = 1;
    Open(0);
    // The lambda types "7", which is not one of SEXO's codes, and answers the undefined-code
    // dialog with the named button. It checks that the add button is shown instead of the plain
    // accept button exactly when addOffered is true.
    auto answer = [&](const QString &button, bool addOffered) {
        ModalDialogAnswerer answerer;
        answerer.Expect(QStringLiteral("Código erroneo"), button, QString(), [&](QWidget *dialog) {
            auto *codErr = static_cast<TformCodErr *>(dialog);
            EXPECT_EQ(codErr->labelCod->text(), QStringLiteral("\"7\""));
            EXPECT_EQ(codErr->labelVar->text(), QStringLiteral("\"SEXO\""));
            EXPECT_EQ(codErr->btnAceAny->isVisibleTo(codErr), addOffered);
            EXPECT_EQ(codErr->btnAce->isVisibleTo(codErr), !addOffered);
        });
        Type(QStringLiteral("7"));
        EXPECT_TRUE(answerer.AllAnswered()) << LastBox().toStdString();
    };
    const int beepsBefore = sounds.defaultBeeps;
    answer(QStringLiteral("&No aceptar"), false);
    EXPECT_EQ(sounds.defaultBeeps, beepsBefore + 1) << "the dialog beeps as it opens";
    // With "No aceptar" the value is refused and SEXO stays current.
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
    // Ctrl+A selects the refused "7", so the next "7" replaces it instead of following it.
    Key(Qt::Key_A, Qt::ControlModifier);
    answer(QStringLiteral("&Aceptar"), false);
    EXPECT_EQ(CurrentName(), QStringLiteral("EDAD"));
    // Accepting without adding moves on to EDAD, but SEXO still has only its two codes.
    EXPECT_EQ(sexo->CodeCount(), 2);

    sexo->UndefinedCodeDialog = 2;
    // Up returns to SEXO so that mode 2 can be tried on the same field.
    Key(Qt::Key_Up);
    Key(Qt::Key_A, Qt::ControlModifier);
    answer(QStringLiteral("A&ceptar y añadir"), true);
    EXPECT_EQ(CurrentName(), QStringLiteral("EDAD"));
    ASSERT_EQ(sexo->CodeCount(), 3);
    // The added code is the third one, at index 2, and its value is "7".
    EXPECT_EQ(sexo->GetCodeText(2), QStringLiteral("7"));
}

TEST_P(GridFormTest, ATextVariableWithCodesCollectsAValuePerEnterUntilAnEmptyEnter)
{
    TVariable *coment = CurrentStudy()->VariableAt(COMENT);
    // The code values are quoted text, but the combo lists them unquoted, as "B" shows.
    coment->AddCode(QStringLiteral("Norte"), QStringLiteral("\"A\""));
    coment->AddCode(QStringLiteral("Sur"), QStringLiteral("\"B\""));
    Open(0);
    const int row = session->Rows().IndexOfVariable(COMENT);
    session->SelectRow(row);
    Settle();
    QComboBox *combo = GridForm().Combodatos;
    ASSERT_TRUE(combo->isVisible());
    EXPECT_FALSE(form->memoDatos->isVisible());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("B"));
    auto typeInCombo = [&](const QString &text) {
        TypeText(combo->lineEdit(), text);
        QTest::keyClick(combo, Qt::Key_Return);
        Settle();
    };
    auto codeNames = [&] {
        return session->ComboCodeNames(row);
    };
    // Each non-empty Enter adds the text to the collected list and keeps COMENT current with an
    // empty combo.
    typeInCombo(QStringLiteral("A"));
    EXPECT_EQ(CurrentName(), QStringLiteral("COMENT"));
    EXPECT_EQ(combo->currentText(), QString());
    EXPECT_EQ(codeNames(), QStringLiteral("A"));
    typeInCombo(QStringLiteral("B"));
    EXPECT_EQ(codeNames(), QStringLiteral("A;B"));
    // An empty Enter ends the list, which stores "A;B" and moves on to OPINION.
    typeInCombo(QString());
    EXPECT_EQ(Shown(COMENT), QStringLiteral("A;B"));
    EXPECT_EQ(CurrentName(), QStringLiteral("OPINION"));
    EXPECT_FALSE(combo->isVisible());

    // Delete drops what was collected: an empty Enter then takes the enter value, which is
    // empty for a text and ends the list at once.
    Key(Qt::Key_Up);
    ASSERT_EQ(CurrentName(), QStringLiteral("COMENT"));
    QTest::keyClick(combo, Qt::Key_Delete);
    Settle();
    typeInCombo(QString());
    EXPECT_EQ(CurrentName(), QStringLiteral("OPINION"));
    EXPECT_EQ(Shown(COMENT), QString());

    // An enter value is collected like a typed value and finished by the next empty Enter.
    Key(Qt::Key_Up);
    // With enter value "B", the first empty Enter collects "B" and stays on COMENT, and the second
    // ends the list.
    dynamic_cast<TVariableFisica *>(coment)->SetEnterValue(QStringLiteral("B"));
    QTest::keyClick(combo, Qt::Key_Delete);
    Settle();
    typeInCombo(QString());
    EXPECT_EQ(CurrentName(), QStringLiteral("COMENT"));
    typeInCombo(QString());
    EXPECT_EQ(CurrentName(), QStringLiteral("OPINION"));
    EXPECT_EQ(Shown(COMENT), QStringLiteral("B"));
}

TEST(UndefinedCodeDialog, EnterAndEscapeAnswerNoAceptarInEveryMode)
{
    SoundRecorder sounds;
    // Every mode is tried with both Return and Escape, which gives six dialogs. Each beeps once as
    // it opens, which makes the six default beeps checked at the end.
    for (int mode : {0, 1, 2}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            TformCodErr dialog(mode);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Código erroneo"));
            EXPECT_EQ(dialog.btnAce->isVisibleTo(&dialog), mode == 1);
            EXPECT_EQ(dialog.btnAceAny->isVisibleTo(&dialog), mode == 2);
            // The zero-time timer sends the key only once exec has started its event loop. exec
            // returns IdCancel, the "No aceptar" answer, whether the button is shown or not.
            QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, key); });
            EXPECT_EQ(dialog.exec(), vexaldrin::IdCancel) << mode;
        }
    }
    EXPECT_EQ(sounds.defaultBeeps, 6);
}

// ---- the page form -------------------------------------------------------------------------------

class PageFormTest : public EntryFormTest
{
protected:
    TFormRegDatNuevo &PageForm() { return static_cast<TFormRegDatNuevo &>(*form); }
};

INSTANTIATE_TEST_SUITE_P(Page, PageFormTest, ::testing::Values(TEntryFormStyle::Page));

TEST_P(PageFormTest, EveryLayoutBuildsAFieldPerVariableAndThePagePanels)
{
    AddRecord({"2", "20", "1", "10", "1;3", "a", "1"});
    // The same stored record is opened in each of layouts 0, 1 and 2. Every layout must give seven
    // fields and a single "Página 2" panel.
    for (int layout : {0, 1, 2}) {
        Open(0, layout);
        ASSERT_EQ(PageForm().FieldCount(), 7) << layout;
        EXPECT_EQ(PageForm().EditBox(MEDIOS)->text(), QStringLiteral("1;3"));
        QStringList panels;
        for (const QLabel *label : PageForm().Pagina->widget()->findChildren<QLabel *>())
            if (label->text().startsWith(QStringLiteral("Página")))
                panels << label->text();
        EXPECT_EQ(panels, QStringList{QStringLiteral("Página 2")}) << layout;
        // Layout 0 has neither the code list button nor value labels. The other layouts show the
        // code names, so "1;3" becomes "Radio;Televisión".
        EXPECT_EQ(PageForm().btnLisCod->isVisibleTo(form.get()), layout != 0);
        if (layout == 0) {
            EXPECT_EQ(PageForm().ValueLabel(SEXO), nullptr);
        } else {
            EXPECT_EQ(PageForm().ValueLabel(SEXO)->text(), QStringLiteral("Mujer"));
            EXPECT_EQ(PageForm().ValueLabel(MEDIOS)->text(), QStringLiteral("Radio;Televisión"));
        }
        // The form is closed before the next Open replaces it, so that each layout starts from a
        // fresh form.
        form->close();
        Settle();
    }
}

TEST_P(PageFormTest, ClickingAFieldMakesItCurrentAndTheEditorCoversIt)
{
    Open(0, 1);
    QLineEdit *box = PageForm().EditBox(COMENT);
    QTest::mouseClick(box, Qt::LeftButton);
    box->setFocus();
    Settle();
    EXPECT_EQ(CurrentName(), QStringLiteral("COMENT"));
    const QRect e = box->geometry();
    // The editor is inset into the clicked box. For example, a box at (10, 20) of size 100×21
    // gives the editor (12, 23) of size 79×15.
    EXPECT_EQ(form->memoDatos->geometry(), QRect(e.left() + 2, e.top() + 3, e.width() - e.height(), e.height() - 6));
    EXPECT_FALSE(PageForm().btnLisCod->isEnabled()) << "COMENT has no codes";
    // Ctrl+Up goes to the first variable and Ctrl+Down to the last.
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(CurrentName(), QStringLiteral("SEXO"));
    EXPECT_TRUE(PageForm().btnLisCod->isEnabled());
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(CurrentName(), QStringLiteral("OPINION"));
}

TEST_P(PageFormTest, ArrivingOnAFieldWithTheSoundOptionPlaysTheSoundFile)
{
    // Beep on EDAD makes arrival on that field play a sound file. The full SEXO field moves the
    // form there, so exactly one file is played.
    CurrentStudy()->VariableAt(EDAD)->Beep = true;
    Open(0, 1);
    Type(QStringLiteral("1"));
    ASSERT_EQ(sounds.played.size(), 1);
    EXPECT_TRUE(sounds.played.first().endsWith(QStringLiteral("ding.wav")));
}

TEST_P(PageFormTest, ComputingTheEntrySizesRebuildsThePageOnceSomethingChanged)
{
    Open(0, 1);
    // Every field is first set to its computed size, so the click below finds nothing to change.
    CurrentStudy()->VariableAt(HTRAB)->RecordingField = StudyComputeEntrySize(HTRAB);
    for (int v = SEXO; v <= OPINION; ++v)
        CurrentStudy()->VariableAt(v)->RecordingField = StudyComputeEntrySize(v);
    SetStudyModified(false);
    Click(form->btnCalTamGra);
    // With nothing changed, the button stays enabled and the study stays unmodified.
    EXPECT_TRUE(form->btnCalTamGra->isEnabled()) << "nothing changed";
    EXPECT_FALSE(StudyModified());

    // A field size of 9 differs from the computed one. The click restores the computed size, marks
    // the study modified, disables the button and rebuilds the page, which still has seven fields
    // and working input.
    CurrentStudy()->VariableAt(EDAD)->RecordingField = 9;
    Click(form->btnCalTamGra);
    EXPECT_FALSE(form->btnCalTamGra->isEnabled());
    EXPECT_TRUE(StudyModified());
    EXPECT_EQ(CurrentStudy()->VariableAt(EDAD)->RecordingField, StudyComputeEntrySize(EDAD));
    EXPECT_EQ(PageForm().FieldCount(), 7);
    Type(QStringLiteral("2"));
    EXPECT_EQ(PageForm().EditBox(SEXO)->text(), QStringLiteral("2"));
}

// ---- the choice of form ------------------------------------------------------------------------

TEST(EntryFormChoice, RecordingTypeAndVariableCountChooseTheForm)
{
    // In these cases recording type 3 gives a grid even for one variable, types 1 and 2 switch to
    // a grid above 500 variables, and type 0 switches above 1000.
    const struct
    {
        int type, variables;
        TEntryFormStyle style;
    } cases[] = {
        {0, 10, TEntryFormStyle::Page},    {1, 10, TEntryFormStyle::Page},
        {2, 500, TEntryFormStyle::Page},   {2, 501, TEntryFormStyle::Grid},
        {3, 1, TEntryFormStyle::Grid},     {0, 1000, TEntryFormStyle::Page},
        {0, 1001, TEntryFormStyle::Grid},  {1, 501, TEntryFormStyle::Grid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseEntryFormStyle(c.type, c.variables), c.style) << c.type << " " << c.variables;
    // This mapping depends only on the type: 3 gives a grid, and 0 and 2 give the page form.
    EXPECT_EQ(DataGridEntryFormStyle(3), TEntryFormStyle::Grid);
    EXPECT_EQ(DataGridEntryFormStyle(0), TEntryFormStyle::Page);
    EXPECT_EQ(DataGridEntryFormStyle(2), TEntryFormStyle::Page);
}

TEST(EntryFormChoice, RunningTheFormOpensTheChosenOneModallyOnTheRecord)
{
    BuildSurvey();
    AddRecord({"2", "20", "1", "10", "1;3", "a", "1"});
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    for (int type : {0, 1, 2, 3}) {
        // Each recording type is tried in turn. The page form's layout must equal the type, and
        // type 3 must open the grid.
        CurrentStudy()->Properties().TipusGrav = std::uint8_t(type);
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Registrar/Modificar datos"), [type](QWidget *dialog) {
            EXPECT_EQ(dynamic_cast<TformRegDat *>(dialog) != nullptr, type == 3);
            if (auto *page = dynamic_cast<TFormRegDatNuevo *>(dialog)) {
                EXPECT_EQ(page->Layout(), type);
            }
            auto *form = static_cast<TEntryFormBase *>(dialog);
            // The form is opened at the record count, which is past the one stored record, so it
            // starts on a new record shown as "2/1".
            EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("2/1"));
            form->btnCancelar->click();
        });
        RunEntryForm(nullptr, ChooseEntryFormStyle(type, StudyVariableCount()), StudyRecordCount(), true);
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_FALSE(EntryFormActive);
    }
    // A grid chosen for the size of the study says so first.
    CurrentStudy()->Properties().TipusGrav = 1;
    ModalDialogAnswerer answerer;
    answerer.ExpectAndHandle(QStringLiteral("Registrar/Modificar datos"),
                             [](QWidget *dialog) { static_cast<TEntryFormBase *>(dialog)->btnCancelar->click(); });
    // The grid is forced while the study's type is 1, which would give a page form, and the last
    // argument is false. The test expects the explanatory box to appear before the form does.
    RunEntryForm(nullptr, TEntryFormStyle::Grid, 0, false);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Debido al elevado número de variables existente,\r"
                                                "se utilizará la grabación estándar con rejilla."));
    // The type and the study are reset because they are globals shared with the other suites.
    CurrentStudy()->Properties().TipusGrav = 0;
    StudyClear();
}

} // namespace

// ---- the household example, keyed from start to end ------------------------------------------

class HouseholdKeyingTest : public ::testing::TestWithParam<TEntryFormStyle>
{
};

// The re-keying test also runs once per form style, named Grid and Page.
INSTANTIATE_TEST_SUITE_P(BothForms, HouseholdKeyingTest,
                         ::testing::Values(TEntryFormStyle::Grid, TEntryFormStyle::Page),
                         [](const auto &info) {
                             return info.param == TEntryFormStyle::Grid ? "Grid" : "Page";
                         });

// Keys stored interviews again into new records with the keyboard alone, each value typed as
// the user would with Enter after it, and finds the same values stored.
TEST_P(HouseholdKeyingTest, StoredInterviewsKeyedAgainGiveTheSameRecords)
{
    TEstudi study;
    // The scope makes this local study the current one for the length of the test, so the forms
    // and sessions below work on it.
    TCurrentStudyScope current(&study);
    ASSERT_TRUE(study.Open(QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/household.kvt"), true, false));
    MessageBoxRecorder boxes;
    // The interviewer confirms the warnings the stored answers give.
    for (int i = 0; i < 100; ++i)
        boxes.Answer(vexaldrin::IdYes);
    SoundRecorder sounds;
    TEntryFormServices services;
    const bool grid = GetParam() == TEntryFormStyle::Grid;
    TEntrySession session(grid ? TEntryPolicy::GridForm() : TEntryPolicy::PageForm(), services);
    const int stored = study.RecordCount();
    // The session opens at the stored count, which is a new record that each re-keyed interview
    // appends after the stored ones.
    ASSERT_TRUE(session.Open(stored));
    std::unique_ptr<TEntryFormBase> form;
    if (grid)
        form = std::make_unique<TformRegDat>(nullptr, session, 1);
    else
        form = std::make_unique<TFormRegDatNuevo>(nullptr, session, 1);
    form->show();
    Settle();

    for (int source = 0; source < 4; ++source) {
        const int target = study.RecordCount();
        // The loop keeps keying the current variable until the record count grows, which means the
        // interview was stored. It allows at most 400 fields, so that a loop that never stores the
        // record fails with the last box.
        for (int keys = 0; study.RecordCount() == target; ++keys) {
            ASSERT_LT(keys, 400) << "record " << source << " stuck at " << session.CurrentVariable() << ": "
                                 << (boxes.Boxes().empty() ? "" : boxes.Last().text.toStdString());
            const int variable = session.CurrentVariable();
            const int row = session.CurrentRow();
            // A value of exactly the field's size is accepted as it is typed; before any other
            // the interviewer types "*" so that it is accepted by Enter only.
            const QString value = study.GetCellText(source, variable);
            const int field = study.VariableAt(variable)->RecordingField;
            // For a field of 2, "45" is typed as it is and is accepted as it fills. "5" becomes
            // "*5" and waits for Enter. An empty value types nothing, so Enter takes the enter
            // value.
            const bool star = !value.isEmpty() && field > 0 && value.size() != field;
            QTest::keyClick(form->memoDatos, Qt::Key_A, Qt::ControlModifier);
            TypeText(form->memoDatos, (star ? QStringLiteral("*") : QString()) + value);
            Settle();
            // Up to three Enters are pressed while the row stays the same, which lets confirmed
            // warnings and end boxes pass.
            for (int enter = 0; enter < 3 && session.CurrentRow() == row && study.RecordCount() == target; ++enter) {
                QTest::keyClick(form->memoDatos, Qt::Key_Return);
                Settle();
            }
            ASSERT_TRUE(session.CurrentRow() != row || study.RecordCount() != target)
                << "record " << source << ", variable " << variable << ": "
                << (boxes.Boxes().empty() ? "" : boxes.Last().text.toStdString());
        }
        for (int v = 0; v < study.VariableCount(); ++v) {
            const TVariable *variable = study.VariableAt(v);
            // Variables of kind Undefined, or of a kind at or after Orden, are not compared.
            if (variable->GetKind() >= VarKind::Orden || variable->GetKind() == VarKind::Undefined)
                continue;
            // Enter on an empty field takes the variable's enter value.
            QString expected = study.GetCellText(source, v);
            if (expected.isEmpty())
                if (const auto *stored = dynamic_cast<const TVariableFisica *>(variable))
                    expected = stored->GetEnterValue();
            EXPECT_EQ(study.GetCellText(target, v), expected)
                << "record " << source << ", " << variable->GetName().toStdString();
        }
    }
    form->close();
}

// ---- the code list popup -----------------------------------------------------------------------

class CodeListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateCurrentStudy();
        StudyClear();
    }
    void TearDown() override { StudyClear(); }
    // This adds a variable of the given kind with codes given as label and value texts, and
    // returns its index.
    int Add(const char *name, int kind, std::vector<std::pair<QString, QString>> codes)
    {
        const int index = StudyAddVariable(QString::fromLatin1(name), kind);
        for (const auto &[label, value] : codes)
            CurrentStudy()->VariableAt(index)->AddCode(label, value);
        return index;
    }
};

TEST_F(CodeListTest, ValuesAreTheLowerBoundOrTheUpperOneOfARangeOpenBelow)
{
    const int number = Add("N", VarKind::NumMet, {{"Pocos", "_5"}, {"Medio", "6_10"}, {"Uno", "2,5"}});
    const int text = Add("T", VarKind::Alfanumerica, {{"\"Sí\" claro", "\"si\""}, {"Roto", "sin comillas"}});
    const int time = Add("H", VarKind::Hora, {{"Mañana", "08:00:00_14:59:59"}});
    // The expected values cover the cases: "_5", a range open below, gives its upper end 5; "6_10"
    // gives its lower end 6; "2,5" is kept as it is; and index 3 is past the last code, so the
    // result is empty.
    EXPECT_EQ(TformLisCod::CodeValueText(number, 0), QStringLiteral("5"));
    EXPECT_EQ(TformLisCod::CodeValueText(number, 1), QStringLiteral("6"));
    EXPECT_EQ(TformLisCod::CodeValueText(number, 2), QStringLiteral("2,5"));
    EXPECT_EQ(TformLisCod::CodeValueText(number, 3), QString()) << "no such code";
    // A quoted text value loses its quotes, and an unquoted one cannot be read, which gives an
    // empty result.
    EXPECT_EQ(TformLisCod::CodeValueText(text, 0), QStringLiteral("si"));
    EXPECT_EQ(TformLisCod::CodeValueText(text, 1), QString()) << "a value that cannot be read";
    EXPECT_EQ(TformLisCod::CodeValueText(time, 0), QStringLiteral("08:00:00"));

    TformLisCod popup(nullptr, QString(), text);
    // The label shown in the list also has its quotes removed.
    EXPECT_EQ(popup.listboxCod->item(0)->text(), QStringLiteral("Sí claro")) << "quotes removed";
}

TEST_F(CodeListTest, TheHeightFollowsTheCodeCountUpToElevenLines)
{
    std::vector<std::pair<QString, QString>> three, many;
    for (int i = 1; i <= 25; ++i)
        (i <= 3 ? three : many).emplace_back(QStringLiteral("C%1").arg(i), QString::number(i));
    // The large list has 22 codes of its own plus the three small ones, 25 in all.
    many.insert(many.end(), three.begin(), three.end());
    const int small = Add("A", VarKind::CatNom, three);
    const int large = Add("B", VarKind::CatNom, many);
    TformLisCod smallPopup(nullptr, QString(), small);
    TformLisCod largePopup(nullptr, QString(), large);
    const int line = smallPopup.listboxCod->fontMetrics().height();
    // Three codes give four lines' height plus 2, and 25 codes are capped at eleven lines. The
    // width is fixed at 202 in both cases.
    EXPECT_EQ(smallPopup.height(), 4 * line + 2);
    EXPECT_EQ(largePopup.height(), 11 * line + 2);
    EXPECT_EQ(smallPopup.width(), 202);
}

TEST_F(CodeListTest, WhatTheFieldHoldsIsPreselectedAndTheDefaultValueWhenItIsEmpty)
{
    const int single = Add("A", VarKind::CatNom, {{"Uno", "1"}, {"Dos", "2"}, {"Tres", "3"}});
    CurrentStudy()->VariableAt(single)->SetDefaultValue(QStringLiteral("3"));
    const int multiple = Add("M", VarKind::Multiple, {{"Uno", "1"}, {"Dos", "2"}, {"Tres", "3"}});
    TformLisCod fromValue(nullptr, QStringLiteral("2"), single);
    // A field holding "2" preselects row 1. An empty field falls back to the default value "3",
    // which is row 2.
    EXPECT_EQ(fromValue.listboxCod->currentRow(), 1);
    TformLisCod fromDefault(nullptr, QString(), single);
    EXPECT_EQ(fromDefault.listboxCod->currentRow(), 2);
    // For a multiple response, each code in "1;3" is selected, and code 2 is not.
    TformLisCod list(nullptr, QStringLiteral("1;3"), multiple);
    EXPECT_TRUE(list.listboxCod->item(0)->isSelected());
    EXPECT_FALSE(list.listboxCod->item(1)->isSelected());
    EXPECT_TRUE(list.listboxCod->item(2)->isSelected());

    // Enter with nothing chosen is a choice of nothing: the field is emptied. A right click
    // leaves the field as it was.
    TformLisCod none(nullptr, QStringLiteral("9"), single);
    QTimer::singleShot(0, &none, [&] { QTest::keyClick(none.listboxCod, Qt::Key_Return); });
    EXPECT_EQ(none.exec(), QDialog::Accepted);
    EXPECT_EQ(none.ChosenText(), QString());
    TformLisCod rightClick(nullptr, QStringLiteral("2"), single);
    QTimer::singleShot(0, &rightClick, [&] {
        QTest::mousePress(rightClick.listboxCod->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    });
    EXPECT_EQ(rightClick.exec(), QDialog::Rejected);
}

TEST(CodeListPlace, BelowAFieldInTheUpperHalfAboveOneInTheLowerHalfInsideTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize popup(202, 100);
    EXPECT_EQ(TformLisCod::PositionBeside(QRect(50, 100, 120, 21), popup, screen), QPoint(50, 121));
    EXPECT_EQ(TformLisCod::PositionBeside(QRect(50, 600, 120, 21), popup, screen), QPoint(50, 500));
    // A field at y 100 lies in the upper half, so the popup goes below it at 100 + 21 = 121. A
    // field at y 600 puts the popup above it at 600 − 100 = 500. At x 900 the popup would pass the
    // screen's right edge, so it is moved to 1000 − 202 = 798.
    EXPECT_EQ(TformLisCod::PositionBeside(QRect(900, 100, 90, 21), popup, screen), QPoint(798, 121));
}
