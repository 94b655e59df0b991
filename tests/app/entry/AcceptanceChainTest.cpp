/*
 * Drives a data-entry session end to end and checks what each typed value does: the rows the grid
 * and page forms build, how partial dates, times and lists are completed, and how syntax checks,
 * allowed values, undefined codes, controls, jumps and filters accept or refuse a value and store
 * the record. Each test builds a study with the fixture's Add helpers, opens a session on a
 * record, then feeds it text and keys through Enter, EditorTextTyped, KeyPressed and SelectRow.
 * Run is called after moves so that queued session requests take effect before assertions.
 * Outcomes are read from the session's rows and editor, the recorded message boxes, the beep and
 * question counters in services, and the study's cells.
 */
#include "EntryTestSupport.h"

#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

#include <QCoreApplication>

#include <stdexcept>

using namespace vexaldrin::test;

namespace {

// Adds nothing to EntryTest; it only gives these acceptance tests their own suite name.
class Chain : public EntryTest
{
};

} // namespace

TEST_F(Chain, OpeningMakesRowsForKeyedKindsWithSeparatorsOnlyInTheGrid)
{
    Add("A", VarKind::CatNom, {1, 2});
    Add("N", VarKind::Orden);
    const int b = Add("B", VarKind::NumMet);
    Var(b)->PageBreak = true;
    Var(b)->Beep = true;
    Open(0);
    // The Orden variable gets no row, and B's page break puts a separator row between A and B, so
    // the grid holds three rows.
    ASSERT_EQ(session->Rows().Count(), 3);
    EXPECT_EQ(session->Rows().At(0)->Variable, 0);
    EXPECT_EQ(session->Rows().At(1)->Variable, -1);
    EXPECT_EQ(session->Rows().At(1)->Text, QStringLiteral("Página 2"));
    EXPECT_EQ(session->Rows().At(2)->Variable, b);
    EXPECT_EQ(session->Rows().At(2)->Flag, 1);
    // The text is the shown record plus one over the stored record count: record 0 of an empty
    // study reads 1/0, and after one store it reads 2/1.
    EXPECT_EQ(session->RecordNumberText(), QStringLiteral("1/0"));
    EXPECT_TRUE(EntryFormActive);
    // While the form sits on a new, unstored record the study's own current record stays at -1.
    EXPECT_EQ(StudyCurrentRecord(), -1);

    // The separator is passed over on the way down.
    Enter(QStringLiteral("1"));
    EXPECT_EQ(session->CurrentRow(), 2);
    EXPECT_EQ(services.defaultBeeps, 1) << "arrival on a row with the sound option";

    // Same study and services with the page policy, which builds no separator rows, so only A and
    // B remain.
    session = std::make_unique<TEntrySession>(TEntryPolicy::PageForm(), services);
    ASSERT_TRUE(session->Open(0));
    EXPECT_EQ(session->Rows().Count(), 2);
}

// An Orden variable is filled by the system and cannot be keyed, so Open fails with a box and
// leaves the form flag off.
TEST_F(Chain, AStudyWithNothingToKeyOpensNoForm)
{
    Add("N", VarKind::Orden);
    session = std::make_unique<TEntrySession>(TEntryPolicy::GridForm(), services);
    EXPECT_FALSE(session->Open(0));
    EXPECT_EQ(LastBoxText(), QStringLiteral("El estudio no tiene variables que se puedan grabar"));
    EXPECT_FALSE(EntryFormActive);
}

// A multiple-response value is taken in two steps: the first Enter completes the text with a
// trailing ";" and keeps the field, and a second Enter on the unchanged text accepts it.
TEST_F(Chain, MultipleResponseIsCompletedItemByItem)
{
    const int m = Add("M", VarKind::Multiple, {1, 2, 3});
    Add("B", VarKind::NumMet);
    Open(0);
    Enter(QStringLiteral("1"));
    EXPECT_EQ(session->Editor().Text, QStringLiteral("1;"));
    EXPECT_EQ(session->CurrentVariable(), m);
    Enter(session->Editor().Text);
    // The row stores the list without the trailing separator that the editor showed.
    EXPECT_EQ(RowText(m), QStringLiteral("1"));
    EXPECT_EQ(CurrentName(), QStringLiteral("B"));

    // Going back up to M reopens it, so its value can be typed again.
    session->KeyPressed(TEntryKey::Up);
    Run();
    Enter(QStringLiteral("3;1;3"));
    // Example: "3;1;3" keeps 3 and 1 in the order typed, drops the second 3 and adds the trailing
    // ";".
    EXPECT_EQ(session->Editor().Text, QStringLiteral("3;1;")) << "later repeats dropped, order kept";
    EXPECT_EQ(session->CurrentVariable(), m);
    Enter(session->Editor().Text);
    EXPECT_EQ(RowText(m), QStringLiteral("3;1"));
}

TEST_F(Chain, CompactDatesAndTimesAreCompletedOrWaitForTheirNextPart)
{
    const int d = Add("D", VarKind::Fecha);
    const int t = Add("T", VarKind::Hora);
    const int dt = Add("DT", VarKind::FechaHora);
    Add("Z", VarKind::NumMet);
    // An empty time stays empty: it never becomes midnight.
    dynamic_cast<TVariableFisica *>(Var(t))->SetEnterValue(QString());
    Open(0);
    // Each case names the variable, the text typed, the editor text when the field is kept, and
    // the row text when the value is accepted; exactly one of the last two is set.
    const struct
    {
        int variable;
        const char *typed;
        const char *editor; // after Enter, when the row is kept
        const char *row;    // when accepted
    } cases[] = {
        {d, "12", "12/", nullptr},     {d, "12/05", "12/05/", nullptr},
        {d, "-", "-/", nullptr},       {d, "120504", nullptr, "12/05/2004"},
        {t, "12", "12:", nullptr},     {t, "1230", nullptr, "12:30:00"},
        {t, "12:3", "12:3:", nullptr}, {t, "", nullptr, ""},
        // A date and time: the date, a blank and the time, each in the forms above.
        {dt, "120504 1230", nullptr, "12/05/2004 12:30:00"},
        {dt, "12/05/2004 12:30:15", nullptr, "12/05/2004 12:30:15"},
        {dt, "12052004 093015", nullptr, "12/05/2004 09:30:15"},
        {dt, "12052004", nullptr, "12/05/2004"},
        {dt, "12", "12/", nullptr},
        {dt, "12052004 12", "12/05/2004 12:", nullptr},
    };
    // Every case selects its variable's row again, so a case never depends on where the previous
    // one left the form.
    for (const auto &c : cases) {
        session->SelectRow(session->Rows().IndexOfVariable(c.variable));
        Run();
        // Examples traced by the table: "120504" on a date becomes 12/05/2004, "1230" on a time
        // becomes 12:30:00, and an unfinished part such as "12" gets its separator appended while
        // the field stays open.
        Enter(QString::fromLatin1(c.typed));
        if (c.editor) {
            EXPECT_EQ(session->CurrentVariable(), c.variable) << c.typed;
            EXPECT_EQ(session->Editor().Text, QString::fromLatin1(c.editor)) << c.typed;
        } else {
            EXPECT_NE(session->CurrentVariable(), c.variable) << c.typed;
            EXPECT_EQ(RowText(c.variable), QString::fromLatin1(c.row)) << c.typed;
        }
    }
    // None of the fourteen cases may raise a box: incomplete input waits instead of being refused.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A date and time waits for its whole date, as a date does, and a time after a date that is not
// whole is refused: the cell would read such a text as a day the operator never saw (12/05 of the
// current year, a time of 30/12/1899). Only digits are a compact form: a time alone is never read
// as a day. A date alone is that day at midnight.
TEST_F(Chain, ADateAndTimeIsStoredOnlyWhenItsDateIsWhole)
{
    // Two stored records give CITA a known value in record 0, and `before` keeps it so each case
    // can check that a refused or incomplete entry left the cell alone.
    const int cita = Add("CITA", VarKind::FechaHora);
    Add("Z", VarKind::NumMet);
    AddRecord({QStringLiteral("20/03/2024 18:00:00"), QStringLiteral("1")});
    AddRecord({QStringLiteral("21/03/2024 09:00:00"), QStringLiteral("2")});
    const double before = study.GetCellNumber(0, cita);
    // Per case: the editor text if the form stays on the field, whether a wrong-syntax box
    // appears, and the date and time the record holds after it is left.
    const struct
    {
        const char *typed;
        const char *editor; // after Enter, when the form stays on the field
        bool refused;       // with the box of a text of the wrong syntax
        const char *stored; // the value the record then holds
    } cases[] = {
        {"12", "12/", false, nullptr},
        {"12/05", "12/05/", false, nullptr},
        {"12:30", "12:30/", false, nullptr},
        {"1230", "1230/", false, nullptr},
        {"-", "-/", false, nullptr},
        {"12/05 10:00", "12/05 10:00", true, nullptr},
        {"12 10:00", "12 10:00", true, nullptr},
        {"12:30 10:00", "12:30 10:00", true, nullptr},
        {"12/05/2020 12:30", "12/05/2020 12:30:", false, nullptr},
        {"12/05/2020 12/05", "12/05/2020 12/05:", false, nullptr},
        {"12/05/2020", nullptr, false, "12/05/2020 00:00:00"},
        {"  12/05/2020  10:30:15 ", nullptr, false, "12/05/2020 10:30:15"},
        {"120520 1030", nullptr, false, "12/05/2020 10:30:00"},
    };
    // Every case runs under both policies because the refusal message differs in one character
    // between them.
    for (const bool grid : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(grid ? "grid " : "page ") + c.typed);
            // Reopening record 0 for each case puts the form back on CITA with the stored value,
            // independent of the previous case.
            Open(0, grid ? TEntryPolicy::GridForm() : TEntryPolicy::PageForm());
            ASSERT_EQ(session->CurrentVariable(), cita);
            boxes.Clear();
            Enter(QString::fromLatin1(c.typed));
            if (c.refused) {
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(boxes.Last().caption, QStringLiteral("Introducir datos"));
                // The page form writes a blank after the variable name inside the quotes ("CITA
                // \"), and the grid form does not.
                EXPECT_EQ(LastBoxText(), QStringLiteral("La entrada de datos \"") +
                                             QString::fromLatin1(c.typed) +
                                             QStringLiteral("\" de la variable\n\"CITA") +
                                             (grid ? QStringLiteral("\"") : QStringLiteral(" \"")) +
                                             QStringLiteral(" de tipo Fecha/Hora es incorrecta"));
            } else {
                EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
            }
            if (c.editor) {
                EXPECT_EQ(session->CurrentVariable(), cita);
                EXPECT_EQ(session->Editor().Text, QString::fromLatin1(c.editor));
            } else {
                EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
            }
            // Leaving the record stores it; a date and time the form did not take leaves the
            // cell as it was, and the form asks before it goes.
            boxes.Clear();
            // The Yes answer is set before leaving, so the unsaved-data question, when asked, lets
            // the form move on.
            boxes.Answer(vexaldrin::IdYes);
            session->NextRecord();
            Run();
            // Either way the form ends on record 1, whether the record was stored or left unsaved.
            EXPECT_EQ(session->ShownRecord(), 1);
            if (c.stored) {
                EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
                // The expected text is parsed to a TDateTime and compared with the cell number, so
                // the check is on the stored value, not on its formatting.
                vexaldrin::TDateTime typed = 0;
                ASSERT_TRUE(vexaldrin::TryStrToDateTime(QString::fromLatin1(c.stored), typed));
                EXPECT_EQ(study.GetCellNumber(0, cita), typed);
            } else {
                // An unaccepted date and time leaves the record unsaved, which the form reports
                // with exactly one question.
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(LastBoxText(),
                          QStringLiteral("Los datos tecleados en este registro no se "
                                         "han guardado. ¿Desea salir sin guardarlos?"));
                EXPECT_EQ(study.GetCellNumber(0, cita), before);
            }
            session->Close();
            // Stored cases overwrite record 0, so the old value is put back before the next case
            // reopens it.
            study.SetCellNumber(0, cita, before);
        }
    }
}

TEST_F(Chain, TheCompletedValueIsInTheRowBeforeControlsReadIt)
{
    const int t = Add("T", VarKind::Hora);
    Add("Z", VarKind::NumMet);
    // The control refuses an empty T; it does not fire because "1230" is completed to 12:30:00 in
    // the row before the control is evaluated.
    ASSERT_TRUE(study.AddControl(t, QStringLiteral("T = \"\""), QStringLiteral("Vacía"), false, true));
    Open(0);
    Enter(QStringLiteral("1230"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z")) << LastBoxText().toStdString();
    EXPECT_EQ(RowText(t), QStringLiteral("12:30:00"));
}

TEST_F(Chain, SyntaxErrorsGiveTheMessageOfTheForm)
{
    const int a = Add("EDAD", VarKind::NumMet);
    Add("Z", VarKind::NumMet);
    Open(0);
    Enter(QStringLiteral("1x"));
    EXPECT_EQ(session->CurrentVariable(), a);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("La entrada de datos \"1x\" de la variable\n\"EDAD\" de "
                                                "tipo Numérica métrica es incorrecta"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Introducir datos"));
    // The refused text is kept in the row, so the operator sees and can correct what was typed.
    EXPECT_EQ(RowText(a), QStringLiteral("1x")) << "a refused value stays in its row";

    // Reopened with the page policy, whose message adds a blank after the name inside the quotes.
    session = std::make_unique<TEntrySession>(TEntryPolicy::PageForm(), services);
    ASSERT_TRUE(session->Open(0));
    Run();
    Enter(QStringLiteral("1x"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("La entrada de datos \"1x\" de la variable\n\"EDAD \" de "
                                                "tipo Numérica métrica es incorrecta"));
}

TEST_F(Chain, AnEmptyEditorTakesTheEnterValueAndALeadingStarIsDropped)
{
    const int a = Add("A", VarKind::NumMet);
    const int b = Add("B", VarKind::NumMet);
    Add("Z", VarKind::NumMet);
    // "&" becomes A's enter value, which an Enter on an empty editor takes as the value.
    dynamic_cast<TVariableFisica *>(Var(a))->SetEnterValue(QStringLiteral("&"));
    Var(b)->SetValuesText(QStringLiteral("1_5"));
    // With a recording field of 2, typing a second character acts as Enter unless the text starts
    // with "*".
    Var(b)->RecordingField = 2;
    Open(0);
    Enter(QString());
    EXPECT_EQ(RowText(a), QStringLiteral("&"));
    // A full-length text that begins with "*" waits for Enter; the allowed values read it
    // without the "*".
    session->EditorTextTyped(QStringLiteral("*4"));
    Run();
    EXPECT_EQ(CurrentName(), QStringLiteral("B"));
    session->KeyPressed(TEntryKey::Enter);
    Run();
    EXPECT_EQ(RowText(b), QStringLiteral("4"));
    EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
    // Without it the field's length is an Enter.
    session->SelectRow(session->Rows().IndexOfVariable(b));
    Run();
    // One character is short of the field length of 2, so the form stays on B.
    session->EditorTextTyped(QStringLiteral("3"));
    EXPECT_EQ(CurrentName(), QStringLiteral("B"));
    // "33" fills the field and is taken as Enter; the values text "1_5" admits 4 here but refuses
    // 33, with one message beep.
    session->EditorTextTyped(QStringLiteral("33"));
    Run();
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Valor no permitido"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Aviso"));
    EXPECT_EQ(services.messageBeeps, 1);
}

TEST_F(Chain, AllowedValuesRefuseOnlyNumericValues)
{
    const int n = Add("N", VarKind::NumMet);
    const int c = Add("C", VarKind::CatNom, {7});
    Add("Z", VarKind::NumMet);
    Var(n)->SetValuesText(QStringLiteral("1_5"));
    // The same values text on a categorical variable is not checked: its code 7 is accepted though
    // N refuses 7.
    Var(c)->SetValuesText(QStringLiteral("1_5"));
    Open(0);
    Enter(QStringLiteral("7"));
    EXPECT_EQ(session->CurrentVariable(), n);
    EXPECT_EQ(LastBoxText(), QStringLiteral("Valor no permitido"));
    Enter(QStringLiteral("5"));
    Enter(QStringLiteral("7"));
    EXPECT_EQ(RowText(c), QStringLiteral("7"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
}

TEST_F(Chain, UndefinedCodesInEachModeOfTheGridForm)
{
    const int a = Add("SEXO", VarKind::CatNom, {1, 2});
    const int m = Add("M", VarKind::Multiple, {1, 2});
    Add("Z", VarKind::NumMet);
    auto *sexo = dynamic_cast<TVariableFisica *>(Var(a));
    auto *multiple = dynamic_cast<TVariableFisica *>(Var(m));
    Open(0);

    // Mode 0 refuses an undefined code outright with a message and keeps the field.
    sexo->UndefinedCodeDialog = 0;
    Enter(QStringLiteral("3"));
    EXPECT_EQ(session->CurrentVariable(), a);
    EXPECT_EQ(LastBoxText(), QStringLiteral("El código \"3\" de la variable\n\"SEXO\" de tipo "
                                            "Categoría/Nominal no está definido"));

    // Mode 1 asks through services; the question records the mode and the quoted code and
    // variable, and a No answer keeps the field.
    sexo->UndefinedCodeDialog = 1;
    services.acceptUndefined = false;
    Enter(QStringLiteral("3"));
    EXPECT_EQ(session->CurrentVariable(), a);
    ASSERT_EQ(services.undefinedQuestions.size(), 1u);
    EXPECT_EQ(services.undefinedQuestions[0].mode, 1);
    EXPECT_EQ(services.undefinedQuestions[0].code, QStringLiteral("\"3\""));
    EXPECT_EQ(services.undefinedQuestions[0].variable, QStringLiteral("\"SEXO\""));
    // With a Yes answer the code is accepted for this record but the variable's code list keeps
    // its two codes.
    services.acceptUndefined = true;
    Enter(QStringLiteral("3"));
    EXPECT_EQ(session->CurrentVariable(), m);
    EXPECT_EQ(Var(a)->CodeCount(), 2) << "accepted, not added";

    multiple->UndefinedCodeDialog = 0;
    // For a multiple-response variable the message lists only the undefined items, "4;5", and
    // leaves out the defined 1.
    Enter(QStringLiteral("1;4;5;"));
    EXPECT_EQ(session->CurrentVariable(), m);
    EXPECT_EQ(LastBoxText(), QStringLiteral("El(los) código(s)  \"4;5\" de la variable\n\"M\" de tipo "
                                            "Múltiple no está(n) definido(s)"));
    // Mode 2 in the grid form accepts and adds the undefined items together as a single new code
    // "4;5".
    multiple->UndefinedCodeDialog = 2;
    Enter(QStringLiteral("1;4;5;"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
    ASSERT_EQ(Var(m)->CodeCount(), 3) << "one code for all";
    EXPECT_EQ(Var(m)->GetCodeText(2), QStringLiteral("4;5"));
}

TEST_F(Chain, UndefinedCodesInEachModeOfThePageForm)
{
    const int a = Add("SEXO", VarKind::CatNom, {1, 2});
    const int m = Add("M", VarKind::Multiple, {1, 2});
    Add("Z", VarKind::NumMet);
    auto *sexo = dynamic_cast<TVariableFisica *>(Var(a));
    Open(0, TEntryPolicy::PageForm());

    // UndefinedCodeDialog is not set on SEXO here, and the page form refuses the code with a
    // message that puts a blank after the name.
    Enter(QStringLiteral("3"));
    EXPECT_EQ(LastBoxText(), QStringLiteral("El código \"3\" de la variable\n\"SEXO \" de tipo "
                                            "Categoría/Nominal no está definido"));
    // In mode 1 the page form shows a notice that the code is accepted but not added, and moves on
    // to M.
    sexo->UndefinedCodeDialog = 1;
    Enter(QStringLiteral("3"));
    EXPECT_EQ(LastBoxText(), QStringLiteral("El código \"3\" de la variable\n \"SEXO\" de tipo "
                                            "Categoría/Nominal\rserá aceptado pero no añadido a la "
                                            "lista de códigos."));
    EXPECT_EQ(session->CurrentVariable(), m);

    dynamic_cast<TVariableFisica *>(Var(m))->UndefinedCodeDialog = 2;
    // Mode 2 in the page form asks a Yes/No question; the Yes answer adds each undefined item as
    // its own code, so M gains 4 and 5 and holds four codes.
    boxes.Answer(vexaldrin::IdYes);
    Enter(QStringLiteral("1;4;5;"));
    EXPECT_EQ(LastBoxText(), QStringLiteral("El código \"1;4;5\" de la variable\n\"M\" de tipo "
                                            "Múltiple\rno está definido. ¿ Desea aceptar y añadirlo ?"));
    // The box flags are checked against a fixed value that the assertion message ties to the No
    // button being focused.
    EXPECT_EQ(boxes.Last().flags, 292u) << "No focused";
    ASSERT_EQ(Var(m)->CodeCount(), 4) << "one code each";
    EXPECT_EQ(Var(m)->GetCodeText(3), QStringLiteral("5"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
}

TEST_F(Chain, ControlsWarnOrRefuseWithTheirMessages)
{
    const int e = Add("EDAD", VarKind::NumMet);
    Add("Z", VarKind::NumMet);
    // The fourth argument set to true gives a control that asks whether to continue; false gives
    // one that refuses with "No se puede continuar".
    ASSERT_TRUE(study.AddControl(e, QStringLiteral("EDAD > 90"), QStringLiteral("Edad alta"), true, true));
    ASSERT_TRUE(study.AddControl(e, QStringLiteral("EDAD < 18"), QStringLiteral("Menor"), false, true));
    Open(0);

    // Answering No to the first control's question keeps the value out and the form on EDAD, with
    // one message beep.
    boxes.Answer(vexaldrin::IdNo);
    Enter(QStringLiteral("95"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Se cumple el control número 1: EDAD > 90\nde la variable "
                                                "\"EDAD\"\nEdad alta\n¿ Desea continuar ?"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Controles de variable"));
    EXPECT_EQ(session->CurrentVariable(), e);
    EXPECT_EQ(services.messageBeeps, 1);

    // 10 meets control 2, which refuses; controls are numbered in the order they were added.
    Enter(QStringLiteral("10"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Se cumple el control número 2: EDAD < 18\nde la variable "
                                                "\"EDAD\"\nNo se puede continuar\nMenor"));
    EXPECT_EQ(session->CurrentVariable(), e);

    // With Yes the warning lets 95 through and the form moves to Z.
    boxes.Answer(vexaldrin::IdYes);
    Enter(QStringLiteral("95"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
    EXPECT_EQ(RowText(e), QStringLiteral("95"));

    // The page form shows the control's message alone.
    session = std::make_unique<TEntrySession>(TEntryPolicy::PageForm(), services);
    ASSERT_TRUE(session->Open(0));
    Run();
    Enter(QStringLiteral("10"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Menor"));
}

TEST_F(Chain, JumpsMoveToTheirTargetAndFilterTheRowsBetween)
{
    const int a = Add("A", VarKind::CatNom, {1, 2, 3, 4});
    const int b = Add("B", VarKind::CatNom, {1});
    const int c = Add("C", VarKind::CatNom, {1});
    const int d = Add("D", VarKind::CatNom, {1});
    // A and B share block X, which decides where the "$" jump lands below.
    Var(a)->RecordingBlock = QStringLiteral("X");
    Var(b)->RecordingBlock = QStringLiteral("X");
    ASSERT_TRUE(study.AddJump(a, QStringLiteral("D"), true, QString(), QStringLiteral("A = 2")));
    ASSERT_TRUE(study.AddJump(a, QStringLiteral("$"), true, QString(), QStringLiteral("A = 3")));
    ASSERT_TRUE(study.AddJump(a, QStringLiteral("?"), true, QString(), QStringLiteral("A = 4")));
    Open(0);

    // A = 2 jumps to D, and the skipped rows B and C are filled with "-".
    Enter(QStringLiteral("2"));
    EXPECT_EQ(session->CurrentVariable(), d);
    EXPECT_EQ(RowText(b), QStringLiteral("-"));
    EXPECT_EQ(RowText(c), QStringLiteral("-"));

    // Back to A: the rows filtered before are open again up to the new target.
    session->SelectRow(0);
    Run();
    // Reselecting A and jumping again reopens previously filtered rows up to the new target: "$"
    // lands on C, the first row after block X, so only B stays filtered.
    Enter(QStringLiteral("3"));
    EXPECT_EQ(session->CurrentVariable(), c);
    EXPECT_EQ(RowText(b), QStringLiteral("-"));
    EXPECT_EQ(RowText(c), QString());

    session->SelectRow(0);
    Run();
    // A "?" jump lands on B, the next row, so nothing is filtered and no box appears.
    Enter(QStringLiteral("4"));
    EXPECT_EQ(session->CurrentVariable(), b);
    EXPECT_EQ(RowText(b), QString());
    EXPECT_EQ(RowText(c), QString());
    EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
}

TEST_F(Chain, AJumpToAnUnknownNameRefusesEveryValue)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    Add("B", VarKind::CatNom, {1});
    // A checked jump must lead to a variable; a file may still hold one that names none.
    ASSERT_TRUE(study.AddJump(a, QStringLiteral("B"), true, QString(), QStringLiteral("A = 2")));
    // The jump is rewritten unchecked to a name that matches no variable.
    study.SetJump(a, 0, false, QString(), QStringLiteral("A = 2"), QStringLiteral("NADIE"));
    Open(0);
    // Even 1, which does not meet A = 2, is refused: the bad target is reported for every value
    // and the form stays on A.
    Enter(QStringLiteral("1"));
    EXPECT_EQ(session->CurrentVariable(), a);
    EXPECT_EQ(LastBoxText(), QStringLiteral("Incorrecta variable de salto en el salto número 1\nde la "
                                            "variable \"A\""));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Saltos de variable"));
}

TEST_F(Chain, AJumpWithoutTargetEndsTheInterviewAndStoresTheRecord)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int b = Add("B", VarKind::CatNom, {1});
    ASSERT_TRUE(study.AddJump(a, QString(), true, QStringLiteral("Fin de la encuesta"),
                              QStringLiteral("A = 2")));
    Open(0);
    // A jump with no target ends the interview: its message is shown, the record is stored with B
    // filled as "-", and the form moves to a new, empty record.
    Enter(QStringLiteral("2"));
    EXPECT_EQ(LastBoxText(), QStringLiteral("Fin de la encuesta"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Final entrevista"));
    ASSERT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(0, b), QStringLiteral("-"));
    EXPECT_EQ(session->ShownRecord(), 1) << "the next new record";
    EXPECT_EQ(session->RecordNumberText(), QStringLiteral("2/1"));
    EXPECT_EQ(RowText(a), QString());
}

TEST_F(Chain, ARecordThatReachesItsLastRowIsStoredWithoutTheEndBoxThoughSystemFilledOnesFollow)
{
    for (const TEntryPolicy &policy : {TEntryPolicy::GridForm(), TEntryPolicy::PageForm()}) {
        // The study is cleared on each pass so both policies start from the same four variables
        // and no records.
        study.Clear();
        Add("A", VarKind::CatNom, {1});
        Add("B", VarKind::CatNom, {1, 2});
        const int order = Add("N", VarKind::Orden);
        Add("C", VarKind::ExpAri);
        // A has only code 1 at this point, so this jump cannot yet fire; code 2 is added further
        // on.
        ASSERT_TRUE(study.AddJump(0, QString(), true, QString(), QStringLiteral("A = 2")));
        Open(0, policy);
        Enter(QStringLiteral("1"));
        // B is the last keyed row; N and C are filled by the system, so accepting B stores the
        // record without the end box and N gets order 1.
        Enter(QStringLiteral("2"));
        EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
        ASSERT_EQ(study.RecordCount(), 1);
        EXPECT_EQ(study.GetCellText(0, order), QStringLiteral("1"));

        // A "?" jump there lands on nothing keyed: the interview ends too, not an invalid
        // target, and no row was skipped.
        ASSERT_TRUE(study.AddJump(1, QStringLiteral("?"), true, QString(), QStringLiteral("B = 1")));
        Enter(QStringLiteral("1"));
        Enter(QStringLiteral("1"));
        EXPECT_EQ(study.RecordCount(), 2);
        EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();

        // A jump that ends the interview before the last row says so.
        Var(0)->AddCode(QStringLiteral("Dos"), QStringLiteral("2"));
        Enter(QStringLiteral("2"));
        EXPECT_EQ(study.RecordCount(), 3);
        EXPECT_EQ(study.GetCellText(2, 1), QStringLiteral("-"));
        EXPECT_EQ(LastBoxText(), policy.EndOfInterviewText);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        boxes.Clear();
        // The session is dropped before the next pass clears the study under it.
        session.reset();
    }
}

TEST_F(Chain, FiltersSkipOrEndTheInterviewOnArrival)
{
    Add("A", VarKind::CatNom, {1, 2, 3});
    const int b = Add("B", VarKind::CatNom, {1});
    const int c = Add("C", VarKind::CatNom, {1});
    const int d = Add("D", VarKind::CatNom, {1});
    Add("N", VarKind::Orden);
    // The three filters belong to B and are checked on arrival at B, picking a target by A's
    // value.
    ASSERT_TRUE(study.AddFilter(b, QStringLiteral("D"), true, QString(), QStringLiteral("A = 1")));
    ASSERT_TRUE(study.AddFilter(b, QStringLiteral("N"), true, QString(), QStringLiteral("A = 2")));
    ASSERT_TRUE(study.AddFilter(b, QString(), true, QStringLiteral("Nada más"), QStringLiteral("A = 3")));
    Open(0);

    // A = 1 sends the arrival at B on to D, fills B and C with "-" and marks the study modified.
    Enter(QStringLiteral("1"));
    EXPECT_EQ(session->CurrentVariable(), d);
    EXPECT_EQ(RowText(b), QStringLiteral("-"));
    EXPECT_EQ(RowText(c), QStringLiteral("-"));
    EXPECT_TRUE(StudyModified());

    // Arriving by a click runs no filter.
    session->SelectRow(session->Rows().IndexOfVariable(b));
    Run();
    EXPECT_EQ(session->CurrentVariable(), b);

    // A target with no row after the current one ends the interview.
    session->SelectRow(0);
    Run();
    // A = 2 targets N, an Orden variable with no row after B, so the interview ends and the record
    // is stored with B and D as "-".
    Enter(QStringLiteral("2"));
    ASSERT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(study.GetCellText(0, b), QStringLiteral("-"));
    EXPECT_EQ(study.GetCellText(0, d), QStringLiteral("-"));
    EXPECT_EQ(session->ShownRecord(), 1);

    // A = 3 meets the filter with no target, which ends the interview with its message and stores
    // a second record.
    Enter(QStringLiteral("3"));
    EXPECT_EQ(LastBoxText(), QStringLiteral("Se ha cumplido un filtro que finalizará con la entrevista.\nNada más"));
    EXPECT_EQ(study.RecordCount(), 2);
}

TEST_F(Chain, RequiredVariablesAcceptAnyValueTheirCodesHold)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int m = Add("M", VarKind::Multiple, {1, 2, 3});
    Add("Z", VarKind::NumMet);
    // With CarriedFlag2 = 1 an empty value is refused with the "Imprescindible" message.
    Var(a)->CarriedFlag2 = 1;
    Var(m)->CarriedFlag2 = 1;
    // M's allowed values are emptied, and "1;3;" is still accepted because both items are codes of
    // M.
    Var(m)->SetValuesText(QString());
    Open(0);
    Enter(QString());
    EXPECT_EQ(session->CurrentVariable(), a);
    EXPECT_EQ(LastBoxText(), QStringLiteral("La variable A ha sido marcada como Imprescindible por lo que "
                                            "debe ser grabada"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Registrar/Modificar datos"));
    // "&" is refused for A as well, and only one of its codes gets it through.
    Enter(QStringLiteral("&"));
    EXPECT_EQ(session->CurrentVariable(), a);
    Enter(QStringLiteral("2"));
    EXPECT_EQ(session->CurrentVariable(), m);
    Enter(QStringLiteral("1;3;"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
    EXPECT_EQ(RowText(m), QStringLiteral("1;3"));
}

TEST_F(Chain, AnAlphanumericWithCodesTakesAnEmptyValue)
{
    const int t = Add("T", VarKind::Alfanumerica);
    Var(t)->AddCode(QStringLiteral("Uno"), QStringLiteral("\"uno\""));
    Add("Z", VarKind::NumMet);
    Open(0);
    // An alphanumeric variable accepts an empty value even though it has codes.
    Enter(QString());
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
    EXPECT_EQ(RowText(t), QString());
}

TEST_F(Chain, KeypadModesConvertCodesOfTenAndAbove)
{
    // Keypad keying is enabled for the whole test; the codes 1 to 30 give values above ten to
    // convert.
    CalcCentreMode = true;
    std::vector<int> codes;
    for (int code = 1; code <= 30; ++code)
        codes.push_back(code);
    const int c1 = Add("C1", VarKind::CatNom, codes);
    const int c2 = Add("C2", VarKind::CatNom, codes);
    const int m1 = Add("M1", VarKind::Multiple, codes);
    const int m2 = Add("M2", VarKind::Multiple, codes);
    Add("Z", VarKind::NumMet);
    Var(c1)->RecordingType = 1;
    Var(c2)->RecordingType = 2;
    Var(m1)->RecordingType = 1;
    Var(m2)->RecordingType = 2;
    Open(0);

    EXPECT_TRUE(session->KeypadColumnVisible());
    EXPECT_EQ(session->KeypadColumnLabel(), QStringLiteral("Columna 1"));
    // In mode 1 each ";" before a digit adds ten: ";;3" gives 23, and below "13;2" gives the codes
    // 1, 3 and 12.
    Enter(QStringLiteral(";;3"));
    EXPECT_EQ(RowText(c1), QStringLiteral("23"));
    // Mode 2 uses its own keys: ";+" stores 24, and "0+;/" gives the codes 10, 12 and 23.
    Enter(QStringLiteral(";+"));
    EXPECT_EQ(RowText(c2), QStringLiteral("24"));
    Enter(QStringLiteral("13;2"));
    EXPECT_EQ(session->Editor().Text, QStringLiteral("13;2;"));
    Enter(session->Editor().Text);
    EXPECT_EQ(RowText(m1), QStringLiteral("1;3;12"));
    Enter(QStringLiteral("0+;/"));
    Enter(session->Editor().Text);
    EXPECT_EQ(RowText(m2), QStringLiteral("10;12;23"));
    EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();

    // Back on a stored row the editor shows keys.
    session->SelectRow(session->Rows().IndexOfVariable(m1));
    Run();
    EXPECT_EQ(session->Editor().Text, QStringLiteral("13;2"));

    // Don't-know is no key in mode 1.
    session->SelectRow(session->Rows().IndexOfVariable(c1));
    Run();
    // "+" is not a key in mode 1, so the value is refused with the syntax message.
    Enter(QStringLiteral("+"));
    EXPECT_EQ(session->CurrentVariable(), c1);
    EXPECT_EQ(LastBoxText().left(22), QStringLiteral("La entrada de datos \"+"));
    session->SelectRow(session->Rows().IndexOfVariable(m1));
    Run();
    Enter(QStringLiteral("1+"));
    Enter(session->Editor().Text);
    EXPECT_EQ(session->CurrentVariable(), m1);
    EXPECT_EQ(RowText(m1), QStringLiteral("1")) << "the row holds the code text";

    // "." on the keypad steps to the next group.
    EXPECT_EQ(session->CharacterTyped(QLatin1Char('.')), TTypedCharacter::InsertSemicolon);
}

TEST_F(Chain, OutsideColumnCodeKeyingAKeypadCategoricalRefusesEveryValue)
{
    const int c = Add("C", VarKind::CatNom, {1, 2});
    Add("Z", VarKind::NumMet);
    // CalcCentreMode is not set in this test, so the keypad-mode categorical cannot take any
    // value.
    Var(c)->RecordingType = 1;
    Open(0);
    Enter(QStringLiteral("1"));
    EXPECT_EQ(session->CurrentVariable(), c);
    EXPECT_EQ(LastBoxText(), QStringLiteral("La entrada de datos \"1\" de la variable\n\"C\" de tipo "
                                            "Categoría/Nominal es incorrecta"));
}

TEST_F(Chain, KeysMoveFilterAndClearRows)
{
    CalcCentreMode = true;
    const int a = Add("A", VarKind::CatNom, {1});
    const int b = Add("B", VarKind::CatNom, {1});
    const int c = Add("C", VarKind::CatNom, {1});
    const int d = Add("D", VarKind::CatNom, {1});
    Var(b)->RecordingBlock = QStringLiteral("K");
    Var(c)->RecordingBlock = QStringLiteral("K");
    // A constant default is accepted on arrival, so the form opens on B with A already holding 1.
    Var(a)->ConstantDefault = true;
    Var(a)->SetDefaultValue(QStringLiteral("1"));
    Open(0);
    // A constant default is accepted on arrival.
    EXPECT_EQ(session->CurrentVariable(), b);
    EXPECT_EQ(RowText(a), QStringLiteral("1"));

    // F6 fills the rest of B's block K with "-" and moves to D, the first row after the block.
    session->KeyPressed(TEntryKey::F6);
    Run();
    EXPECT_EQ(RowText(b), QStringLiteral("-"));
    EXPECT_EQ(RowText(c), QStringLiteral("-"));
    EXPECT_EQ(session->CurrentVariable(), d);
    EXPECT_FALSE(session->KeyPressed(TEntryKey::F6)) << "nothing on the last row";

    // Up passes over filtered rows.
    session->KeyPressed(TEntryKey::Up);
    Run();
    EXPECT_EQ(session->CurrentVariable(), b) << "the first row is a constant default and goes on";

    // F11 clears B and C back to empty but leaves A's constant default in place.
    session->KeyPressed(TEntryKey::F11);
    Run();
    EXPECT_EQ(RowText(a), QStringLiteral("1"));
    EXPECT_EQ(RowText(b), QString());
    EXPECT_EQ(RowText(c), QString());
}

TEST_F(Chain, BackspaceOnAnEmptyEditorGoesBackAndCutsListItems)
{
    const int a = Add("A", VarKind::CatNom, {1});
    const int m = Add("M", VarKind::Multiple, {1, 2, 3});
    Open(0);
    Enter(QStringLiteral("1"));
    EXPECT_EQ(session->CurrentVariable(), m);
    session->EditorTextTyped(QStringLiteral("1;2;3"));
    // With text in the editor, backspace removes the last list item as a whole, so "1;2;3" becomes
    // "1;2".
    EXPECT_EQ(session->CharacterTyped(QLatin1Char('\b')), TTypedCharacter::Consumed);
    EXPECT_EQ(session->Editor().Text, QStringLiteral("1;2"));
    session->EditorTextTyped(QString());
    // On an empty editor backspace goes back to the previous row A, and M's row is left empty.
    EXPECT_EQ(session->CharacterTyped(QLatin1Char('\b')), TTypedCharacter::Consumed);
    Run();
    EXPECT_EQ(session->CurrentVariable(), a);
    EXPECT_EQ(RowText(m), QString());
}

TEST_F(Chain, AModalBoxInsideTheChainLetsNoSecondAcceptanceOrStoreRun)
{
    const int e = Add("EDAD", VarKind::NumMet);
    Add("Z", VarKind::NumMet);
    ASSERT_TRUE(study.AddControl(e, QStringLiteral("EDAD > 90"), QString(), true, true));
    AddRecord({QStringLiteral("30"), QStringLiteral("1")});
    AddRecord({QStringLiteral("40"), QStringLiteral("2")});
    Open(0);

    // A box service that, while its box is up, gets the keys and buttons a user might press.
    class Reentering : public vexaldrin::MessageBoxService
    {
    public:
        TEntrySession *session = nullptr;
        int boxes = 0;
        int NativeBox(const QString &, const QString &, unsigned) override
        {
            ++boxes;
            session->EditorTextTyped(QStringLiteral("95"));
            session->KeyPressed(TEntryKey::Enter);
            session->NextRecord();
            session->NewRecord();
            session->AcceptAndClose();
            session->RunPendingRequests();
            return vexaldrin::IdYes;
        }
        int Dialog(const QString &t, const QString &c, vexaldrin::DialogKind) override
        {
            return NativeBox(t, c, 0);
        }
    } reentering;
    reentering.session = session.get();
    // The scoped install puts this service in place for the rest of the test.
    vexaldrin::ScopedMessageBoxService install(&reentering);

    // The store count is taken first so that any store triggered from inside the box would show.
    const int stores = session->StoreCount();
    Enter(QStringLiteral("95"));
    // One box, one completed acceptance, no store, no record change and no close: the calls made
    // while the box was up had no effect, and only the first acceptance reached Z.
    EXPECT_EQ(reentering.boxes, 1);
    EXPECT_EQ(session->CompletedAcceptances(), 1);
    EXPECT_EQ(session->StoreCount(), stores);
    EXPECT_EQ(session->ShownRecord(), 0);
    EXPECT_FALSE(session->CloseRequested());
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
}

TEST_F(Chain, QueuedBeginEditingRequestsAreMergedAndActOnTheCurrentRow)
{
    Add("A", VarKind::CatNom, {1});
    const int b = Add("B", VarKind::CatNom, {1});
    Var(b)->Beep = true;
    Open(0);
    services.defaultBeeps = 0;
    session->SelectRow(1);
    session->PostBeginRowEditing();
    session->PostBeginRowEditing();
    EXPECT_TRUE(session->HasPendingRequests());
    QCoreApplication::processEvents();
    EXPECT_FALSE(session->HasPendingRequests());
    EXPECT_EQ(services.defaultBeeps, 1);
    EXPECT_EQ(session->CurrentVariable(), b);
}

TEST_F(Chain, AFailureInsideAStageRefusesTheValueAndSaysSo)
{
    const int e = Add("EDAD", VarKind::NumMet);
    Add("Z", VarKind::NumMet);
    ASSERT_TRUE(study.AddControl(e, QStringLiteral("EDAD > 90"), QString(), true, true));
    Open(0);

    // The control's question fails once, as a step of the core might.
    class FailingOnce : public vexaldrin::MessageBoxService
    {
    public:
        std::vector<QString> shown;
        bool failed = false;
        int NativeBox(const QString &text, const QString &, unsigned) override
        {
            if (!failed) {
                failed = true;
                throw std::runtime_error("box failed");
            }
            shown.push_back(text);
            return vexaldrin::IdYes;
        }
        int Dialog(const QString &t, const QString &c, vexaldrin::DialogKind) override
        {
            return NativeBox(t, c, 0);
        }
    } failing;
    vexaldrin::ScopedMessageBoxService install(&failing);

    // The throw comes from the control's question, so 95 is refused and no acceptance completes.
    Enter(QStringLiteral("95"));
    EXPECT_EQ(session->CurrentVariable(), e) << "not let through";
    EXPECT_EQ(session->CompletedAcceptances(), 0);
    ASSERT_EQ(failing.shown.size(), 1u);
    // The error is reported through the same box service, so its text is the first one recorded.
    EXPECT_EQ(failing.shown[0], QStringLiteral("Error interno nº 14"));

    // The session is usable afterwards: nothing is left counted as running.
    Enter(QStringLiteral("95"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Z"));
}

TEST_F(Chain, AFilterThatHoldsButDoesNotApplyLeavesTheRowsControlsInForce)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int b = Add("B", VarKind::NumMet);
    Add("Z", VarKind::NumMet);
    // Its target lies before its variable: the filter never applies.
    ASSERT_TRUE(study.AddFilter(b, QStringLiteral("A"), true, QString(), QStringLiteral("A = 1")));
    ASSERT_TRUE(study.AddControl(b, QStringLiteral("B > 5"), QStringLiteral("Demasiado"), false, true));
    Open(0);
    Enter(QStringLiteral("1"));
    ASSERT_EQ(session->CurrentVariable(), b);
    // B's control still applies after the inactive filter and refuses 7, leaving A's value as
    // entered.
    Enter(QStringLiteral("7"));
    EXPECT_EQ(session->CurrentVariable(), b) << "the control refuses the value";
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(LastBoxText(), QStringLiteral("Se cumple el control número 1: B > 5\nde la variable \"B\"\n"
                                            "No se puede continuar\nDemasiado"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Controles de variable"));
    EXPECT_EQ(RowText(a), QStringLiteral("1"));
}
