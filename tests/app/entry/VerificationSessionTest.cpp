/*
 * Drives the verification session, which re-keys stored records and compares each keyed value with
 * the recorded one, in both the grid form and the page form. The fixture stores three records.
 * Each test then opens a session with a policy, feeds it editor text and key presses, and reads
 * back the current variable, row texts, record position, cells, message boxes and difference
 * questions. DifferencesRecorder stands in for the difference dialog: it logs each question and
 * answers with keepRecorded, which decides whether the stored value stays or the keyed one is
 * written. Page sessions also add an error-count variable, so tests clear the modified flag after
 * opening.
 */
#include "app/entry/VerificationSession.h"

#include "EntryTestSupport.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Propietats.h"
#include "model/study/StudyDefinitions.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace vexaldrin::test {
namespace {

// Records the difference dialog's questions and answers as scripted.
class DifferencesRecorder : public TVerificationDifferences
{
public:
    // One asked difference: the variable and kind names and both values, as the dialog received
    // them.
    struct Question
    {
        QString variable, kind, recorded, verification;
    };
    std::vector<Question> questions;
    // True keeps the stored value. Tests set it false to make the session write the keyed value
    // and, in the page form, count an error.
    bool keepRecorded = true;

    // Logs before answering, so every question is counted whatever the answer.
    bool KeepRecorded(const QString &variableName, const QString &kindName, const QString &recorded,
                      const QString &verification) override
    {
        questions.push_back({variableName, kindName, recorded, verification});
        return keepRecorded;
    }
};

// Three stored records of a household survey: NUM (questionnaire number), SEXO (codes 1, 2),
// EDAD (real), HIJOS (multiple response, codes 1 to 4), FECHA (date), NOTA (text).
class Verification : public EntryTest
{
protected:
    // Variable indices follow the order of the Add calls, and each AddRecord list gives its texts
    // in that same order, with comma decimals (2,5) and semicolon lists.
    void SetUp() override
    {
        num = Add("NUM", VarKind::NumMet);
        sexo = Add("SEXO", VarKind::CatNom, {1, 2});
        edad = Add("EDAD", VarKind::NumMet);
        hijos = Add("HIJOS", VarKind::Multiple, {1, 2, 3, 4});
        fecha = Add("FECHA", VarKind::Fecha);
        nota = Add("NOTA", VarKind::Alfanumerica);
        AddRecord({"10", "1", "34", "1;3", "01/02/2020", "hola"});
        AddRecord({"11", "2", "2,5", "2", "15/03/2021", "adiós"});
        AddRecord({"12", "2", "60", "4", "31/12/1999", "x"});
        // Adding records marks the study modified. Clearing the flag here lets StudyModified()
        // reveal writes made by the session alone.
        SetStudyModified(false);
    }

    // A failed Open is a fatal failure, which in gtest returns from this helper only, not from the
    // calling test.
    void OpenGrid()
    {
        verification = std::make_unique<TVerificationSession>(TVerificationPolicy::GridForm(),
                                                              services, differences);
        ASSERT_TRUE(verification->Open());
    }
    // One flag per study variable, true for each listed index. The locate tests pass NUM as
    // selectionVariable and then find records by their NUM text.
    void OpenPage(std::vector<int> chosenVariables, int selectionVariable = 0)
    {
        std::vector<bool> chosen(std::size_t(study.VariableCount()), false);
        for (int v : chosenVariables)
            chosen[std::size_t(v)] = true;
        verification = std::make_unique<TVerificationSession>(TVerificationPolicy::PageForm(),
                                                              services, differences);
        ASSERT_TRUE(verification->Open(chosen, selectionVariable));
    }
    // Enter is what accepts the editor text. SetEditorText alone leaves it pending, as the leaving
    // tests rely on.
    void Key(const QString &text)
    {
        verification->SetEditorText(text);
        verification->KeyPressed(TEntryKey::Enter);
    }
    // Name of the variable under the cursor, or empty when that index holds no variable.
    QString Current() const
    {
        const TVariable *v = study.VariableAt(verification->CurrentVariable());
        return v ? v->GetName() : QString();
    }
    QString Cell(int record, int variable) { return StudyCellText(record, variable); }

    // Declared before verification, so it outlives the session it is passed to, since members are
    // destroyed in reverse order.
    DifferencesRecorder differences;
    std::unique_ptr<TVerificationSession> verification;
    // Indices filled by SetUp; -1 until then.
    int num = -1, sexo = -1, edad = -1, hijos = -1, fecha = -1, nota = -1;
};

// Every NUM is 10 to 12, so this selection matches no record. Open must fail in both forms with
// exactly one box, which is why the loop clears the boxes each time.
TEST_F(Verification, NoSelectedRecordMeansNoSessionAndSaysSoUnderTheProgramsTitle)
{
    study.SetSelection(QStringLiteral("NUM > 100"), QString());
    for (const TVerificationPolicy &policy : {TVerificationPolicy::GridForm(), TVerificationPolicy::PageForm()}) {
        boxes.Clear();
        TVerificationSession session(policy, services, differences);
        EXPECT_FALSE(session.Open(std::vector<bool>(6, true), 0));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("No hay registros a validar"));
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Zelvan Vexal-drin")) << "the program's title";
    }
    EXPECT_EQ(study.VariableCount(), 6); // no error-count variable for a session never opened
}

// With page breaks before SEXO and FECHA the grid holds six variable rows plus two separators:
// NUM, separator, SEXO, EDAD, HIJOS, separator, FECHA, NOTA. So the separators sit at rows 1 and 5
// and carry variable -1.
TEST_F(Verification, GridRowsStartUnverifiedWithTheDefaultsAndSeparatorsNumberPages)
{
    study.VariableAt(sexo)->PageBreak = true;
    study.VariableAt(fecha)->PageBreak = true;
    OpenGrid();
    const auto &rows = verification->Rows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1].Variable, -1);
    EXPECT_EQ(rows[1].Text, QStringLiteral(" PÁGINA 2 "));
    EXPECT_EQ(rows[5].Text, QStringLiteral(" PÁGINA 3 "));
    for (const TVerificationRow &row : rows) {
        if (row.Variable >= 0) {
            EXPECT_FALSE(row.Verified);
        }
    }
    EXPECT_EQ(Current(), QStringLiteral("NUM"));
    // One-based record number over the study's three records.
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("1/3"));
    EXPECT_EQ(verification->StoredText(0), QStringLiteral("10"));
}

TEST_F(Verification, EqualValuesAskNothingAndWriteNothing)
{
    OpenGrid();
    // Each value matches record 1. The list is keyed with a trailing semicolon and still counts as
    // equal to 1;3.
    for (const char *text : {"10", "1", "34", "1;3;", "01/02/2020", "hola"})
        Key(QString::fromUtf8(text));
    EXPECT_TRUE(differences.questions.empty());
    // With no difference nothing is written, so the flag cleared in SetUp stays false.
    EXPECT_FALSE(StudyModified());
    // The end of the record moved to the next selected record.
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("2/3"));
    EXPECT_EQ(Current(), QStringLiteral("NUM"));
}

TEST_F(Verification, TextsAreComparedAsTypedInTheGridForm)
{
    OpenGrid();
    // The grid compares text, so 010 differs from 10 although the numbers match. The page form
    // takes the same input as equal further down.
    Key(QStringLiteral("010"));
    ASSERT_EQ(differences.questions.size(), 1u);
    const auto &question = differences.questions[0];
    EXPECT_EQ(question.variable, QStringLiteral("NUM"));
    EXPECT_EQ(question.kind, StudyVariableKindName(VarKind::NumMet));
    EXPECT_EQ(question.recorded, QStringLiteral("10"));
    EXPECT_EQ(question.verification, QStringLiteral("010"));
    // Keeping the recorded value keeps it in the row and in the record.
    EXPECT_EQ(verification->RowText(0), QStringLiteral("10"));
    EXPECT_EQ(Cell(0, num), QStringLiteral("10"));
    EXPECT_FALSE(StudyModified());

    // A list in another order is another text.
    Key(QStringLiteral("1"));
    Key(QStringLiteral("34"));
    Key(QStringLiteral("3;1;"));
    ASSERT_EQ(differences.questions.size(), 2u);
    EXPECT_EQ(differences.questions[1].recorded, QStringLiteral("1;3"));
    EXPECT_EQ(differences.questions[1].verification, QStringLiteral("3;1"));
}

TEST_F(Verification, TakingTheVerificationValueWritesItAtOnce)
{
    OpenGrid();
    Key(QStringLiteral("10"));
    // Only SEXO differs (2 against the stored 1). The keyed value lands in the cell at once,
    // before the record is left, and the cursor moves on.
    differences.keepRecorded = false;
    Key(QStringLiteral("2"));
    ASSERT_EQ(differences.questions.size(), 1u);
    EXPECT_EQ(Cell(0, sexo), QStringLiteral("2"));
    EXPECT_TRUE(StudyModified());
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
}

TEST_F(Verification, LeavingARecordWritesOnlyTheKeyedRows)
{
    OpenGrid();
    // Only NUM is keyed, and it matches. PageDown then leaves the record, and every unkeyed row
    // keeps its stored text rather than being blanked.
    differences.keepRecorded = false;
    Key(QStringLiteral("10"));
    verification->KeyPressed(TEntryKey::PageDown);
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("2/3"));
    for (int v = 0; v < 6; ++v)
        EXPECT_FALSE(Cell(0, v).isEmpty()) << v;
    EXPECT_EQ(Cell(0, edad), QStringLiteral("34"));
    // Past the last selected record the same record is loaded again.
    verification->KeyPressed(TEntryKey::CtrlEnd);
    // PageDown on the last selected record reloads it, so the position stays 3/3. CtrlHome goes
    // back to 1/3.
    verification->KeyPressed(TEntryKey::PageDown);
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));
    verification->KeyPressed(TEntryKey::CtrlHome);
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("1/3"));
}

TEST_F(Verification, AJumpToTheEndFillsTheRestWithDashesAndStoresThem)
{
    // The jump has an empty target and the condition SEXO = 2. When record 2 keys SEXO 2, every
    // later variable from EDAD to NOTA is stored as a dash, and the session reaches record 3
    // without asking anything.
    ASSERT_TRUE(study.AddJump(sexo, QString(), true, QString(), QStringLiteral("SEXO = 2")));
    OpenGrid();
    verification->KeyPressed(TEntryKey::PageDown); // record 2 has SEXO 2
    Key(QStringLiteral("11"));
    Key(QStringLiteral("2"));
    EXPECT_TRUE(differences.questions.empty());
    // Relies on EDAD to NOTA having consecutive indices, as SetUp adds them in that order.
    for (int v = edad; v <= nota; ++v)
        EXPECT_EQ(Cell(1, v), QStringLiteral("-")) << v;
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));
}

// Text typed into the row that ends the record and not accepted: leaving the record takes it,
// stores the record once and moves once; a jump's dashes are stored with it.
TEST_F(Verification, LeavingWithTypedTextThatEndsTheRecordMovesOnce)
{
    ASSERT_TRUE(study.AddJump(sexo, QString(), true, QString(), QStringLiteral("SEXO = 2")));
    // Each case types into the row that ends record 2, without Enter, and then leaves in its own
    // way. The expected position proves a single move: PageDown from 2/3 reaches 3/3 and not
    // beyond, and PageUp reaches 1/3.
    const struct
    {
        const char *how;
        int row;
        const char *typed;
        // Plain function pointer; the captureless lambdas below convert to it.
        void (*leave)(TVerificationSession &);
        const char *reached;
        bool page = false; // the page style, which locates records
    } cases[] = {
        {"the last row, Page Down", nota, "adiós",
         [](TVerificationSession &s) { s.KeyPressed(TEntryKey::PageDown); }, "3/3"},
        {"the last row, Page Up", nota, "adiós",
         [](TVerificationSession &s) { s.KeyPressed(TEntryKey::PageUp); }, "1/3"},
        {"a jump to the end, Page Down", sexo, "2",
         [](TVerificationSession &s) { s.KeyPressed(TEntryKey::PageDown); }, "3/3"},
        {"a jump to the end, located", sexo, "2",
         [](TVerificationSession &s) { s.LocateRecord(QStringLiteral("10")); }, "1/3", true},
        {"a jump to the end, stored", sexo, "2",
         [](TVerificationSession &s) { EXPECT_TRUE(s.AcceptTypedTextAndStore()); }, "2/3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        if (c.page)
            OpenPage({num, sexo, edad, hijos, fecha, nota}, num);
        else
            OpenGrid();
        verification->KeyPressed(TEntryKey::PageDown); // record 2: 11, 2, 2,5, 2, 15/03/2021, adiós
        // No page breaks are set, so Down walks variable rows only, until the case's row.
        while (verification->CurrentVariable() < c.row)
            verification->KeyPressed(TEntryKey::Down);
        // Text left in the editor without Enter: the leaving action itself must accept it.
        verification->SetEditorText(QString::fromUtf8(c.typed));
        c.leave(*verification);
        // The typed values equal record 2's, so neither a difference question nor any box may
        // appear.
        EXPECT_TRUE(differences.questions.empty());
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(verification->RecordNumberText(), QString::fromLatin1(c.reached));
        if (c.row == sexo) {
            for (int v = edad; v <= nota; ++v)
                EXPECT_EQ(Cell(1, v), QStringLiteral("-")) << v;
        }
        // Closing and rewriting record 2's cells undoes the dashes, so the next case starts from
        // the same data.
        verification->Close(false);
        for (const auto &[v, text] : {std::pair{edad, "2,5"}, std::pair{hijos, "2"},
                                      std::pair{fecha, "15/03/2021"}, std::pair{nota, "adiós"}})
            StudySetCellText(1, v, QString::fromUtf8(text));
    }
}

// A date and time keyed with a date that is not whole waits for the rest of the date, as a
// date does, and with a time after such a date is refused: the cell would read another day
// for it (the current year, 30/12/1899).
TEST_F(Verification, ADateAndTimeWaitsForItsWholeDate)
{
    const int cita = Add("CITA", VarKind::FechaHora);
    StudySetCellText(0, cita, QStringLiteral("20/03/2024 18:00:00"));
    const double stored = study.GetCellNumber(0, cita);
    const struct
    {
        const char *keyed;
        const char *editor;
        bool refused;
    } cases[] = {
        {"12", "12/", false}, {"12/05", "12/05/", false},           {"12:30", "12:30/", false},
        {"-", "-/", false},   {"12/05 10:00", "12/05 10:00", true},
    };
    for (const bool page : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(page ? "page " : "grid ") + c.keyed);
            differences.questions.clear();
            // Any asked difference would be written, so the unchanged stored number at the end
            // proves none was taken.
            differences.keepRecorded = false;
            boxes.Clear();
            if (page)
                OpenPage({cita});
            else
                OpenGrid();
            while (verification->CurrentVariable() != cita)
                verification->KeyPressed(TEntryKey::Down);
            // Enter is pressed, yet a partial date is not accepted: the editor gains a trailing
            // slash, so 12 becomes 12/ and 12/05 becomes 12/05/.
            Key(QString::fromUtf8(c.keyed));
            EXPECT_EQ(verification->Editor().Text, QString::fromUtf8(c.editor));
            EXPECT_EQ(Current(), QStringLiteral("CITA"));
            EXPECT_TRUE(differences.questions.empty());
            if (c.refused) {
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(boxes.Last().caption, QStringLiteral("Introducir datos"));
                EXPECT_EQ(boxes.Last().text,
                          QStringLiteral("La entrada de datos \"12/05 10:00\" de la variable\n"
                                         "\"CITA\" de tipo Fecha/Hora es incorrecta"));
            } else {
                EXPECT_TRUE(boxes.Boxes().empty());
            }
            EXPECT_EQ(study.GetCellNumber(0, cita), stored);
            // Closed so that the next case reopens at record 1.
            verification->Close(false);
        }
    }
}

TEST_F(Verification, JumpsResolveQuestionMarkAndRefuseUnknownTargets)
{
    // NUM = 10 jumps to EDAD, so SEXO is skipped and shows a dash.
    ASSERT_TRUE(study.AddJump(num, QStringLiteral("EDAD"), true, QString(), QStringLiteral("NUM = 10")));
    ASSERT_TRUE(study.AddJump(sexo, QStringLiteral("?"), true, QString(), QStringLiteral("SEXO = 1")));
    ASSERT_TRUE(study.AddJump(edad, QStringLiteral("NOTA"), true, QString(), QStringLiteral("EDAD = 34")));
    // SetJump rewrites EDAD's jump 0 to the target NADIE, which names no variable. Keying 34 meets
    // its condition and raises the wrong-target box, numbered 1 (index 0 plus one), while the
    // cursor stays on EDAD.
    study.SetJump(edad, 0, false, QString(), QStringLiteral("EDAD = 34"), QStringLiteral("NADIE"));
    OpenGrid();
    Key(QStringLiteral("10"));
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
    EXPECT_EQ(verification->RowText(1), QStringLiteral("-"));
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
    Key(QStringLiteral("34"));
    ASSERT_FALSE(boxes.Boxes().empty()) << Current().toStdString() << verification->Editor().Text.toStdString();
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Incorrecta variable de salto en el salto número 1\n"
                                                 "de la variable \"EDAD\""));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Verificar datos"));
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
    // Up does not skip rows holding "-".
    verification->KeyPressed(TEntryKey::Up);
    EXPECT_EQ(Current(), QStringLiteral("SEXO"));
}

TEST_F(Verification, ControlsRefuseOrAskWithTheirMessages)
{
    // The control holds for 34, so the session shows its own message with a continue question.
    ASSERT_TRUE(study.AddControl(edad, QStringLiteral("EDAD > 30"), QStringLiteral("Edad alta"), true, true));
    OpenGrid();
    Key(QStringLiteral("10"));
    Key(QStringLiteral("1"));
    // The answer is set before the key press that raises the box. No keeps the cursor on EDAD, and
    // a later Yes lets the same 34 through to HIJOS.
    boxes.Answer(IdNo);
    Key(QStringLiteral("34"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Edad alta\n¿ Desea continuar ?"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Controles de variable"));
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
    boxes.Answer(IdYes);
    Key(QStringLiteral("34"));
    EXPECT_EQ(Current(), QStringLiteral("HIJOS"));
}

TEST_F(Verification, PageControlsAlwaysAskWithYesFocusedAndTheFormsCaption)
{
    // The control's first flag is false here, unlike the grid test, yet the page form still asks.
    // It uses the generic "Se cumple" text numbered from 1 rather than the custom message, and the
    // form's caption.
    ASSERT_TRUE(study.AddControl(edad, QStringLiteral("EDAD > 30"), QStringLiteral("Edad alta"), false, true));
    OpenPage({edad, nota});
    Key(QStringLiteral("34"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Se cumple el control número 1: EDAD > 30\n"
                                                 "de la variable \"EDAD\"\n¿ Desea continuar ?"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Verificación de datos"));
    // No DefaultMask bits set is what the test takes as Yes being focused.
    EXPECT_EQ(boxes.Last().flags & box::DefaultMask, 0u);
    EXPECT_EQ(Current(), QStringLiteral("NOTA"));
}

TEST_F(Verification, PageVisitsOnlyChosenVariablesAndCountsErrors)
{
    // Opening appends ERRORES as the last variable. Only the SEXO and HIJOS rows are visited, and
    // Down and Up stop at the ends instead of wrapping.
    OpenPage({sexo, hijos});
    const int errores = verification->ErrorCountVariable();
    EXPECT_EQ(study.VariableAt(errores)->GetName(), QStringLiteral("ERRORES"));
    EXPECT_EQ(study.VariableAt(errores)->GetLabel(), QStringLiteral("Número de errores en verificación"));
    EXPECT_EQ(errores, study.VariableCount() - 1);
    EXPECT_EQ(Current(), QStringLiteral("SEXO"));
    verification->KeyPressed(TEntryKey::Down);
    EXPECT_EQ(Current(), QStringLiteral("HIJOS"));
    verification->KeyPressed(TEntryKey::Down);
    EXPECT_EQ(Current(), QStringLiteral("HIJOS"));
    verification->KeyPressed(TEntryKey::Up);
    EXPECT_EQ(Current(), QStringLiteral("SEXO"));

    // From here keyed values are taken. In record 1, SEXO 2 against 1 is one question and one
    // error, while HIJOS 3;1 rebuilds to the stored 1;3. In record 2, SEXO 1 against 2 and 4;2
    // (rebuilt to 2;4) against 2 give a count of 2.
    differences.keepRecorded = false;
    Key(QStringLiteral("2"));
    // "3;1" rebuilds to "1;3": no difference; then "2;4" differs.
    Key(QStringLiteral("3;1;"));
    EXPECT_EQ(differences.questions.size(), 1u);
    EXPECT_EQ(Cell(0, errores), QStringLiteral("1"));
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("2/3"));
    Key(QStringLiteral("1"));
    Key(QStringLiteral("4;2;"));
    EXPECT_EQ(Cell(1, errores), QStringLiteral("2"));
    EXPECT_EQ(Cell(1, hijos), QStringLiteral("2;4"));
    // Record 3 was never verified, so its count is empty rather than 0.
    EXPECT_EQ(Cell(2, errores), QString());
    verification->Close(true);

    // Each session counts in a variable of its own.
    OpenPage({sexo});
    // ERRORES is already taken, so the next session's variable gets the suffix 1.
    EXPECT_EQ(study.VariableAt(verification->ErrorCountVariable())->GetName(), QStringLiteral("ERRORES1"));
}

TEST_F(Verification, PageVerifiesEveryKindOfValue)
{
    OpenPage({num, sexo, edad, hijos, fecha, nota});
    verification->KeyPressed(TEntryKey::PageDown);
    // The page form compares values, not text: 02 equals code 2 and 2; equals the list 2. Any box
    // shown is reported as a failure with its text.
    for (const char *text : {"11", "02", "2,5", "2;", "15/03/2021", "adiós"})
        Key(QString::fromUtf8(text));
    EXPECT_TRUE(differences.questions.empty());
    for (const RecordedBox &shown : boxes.Boxes())
        ADD_FAILURE() << shown.text.toStdString();
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));
}

TEST_F(Verification, PageTakesAValueWrittenOtherwiseAsTheStoredOneWithoutCountingAnError)
{
    // ORDEN is an ordinal numeric kind holding 7. The text kind NOTA holds 007, so numeric and
    // text comparison can be told apart.
    const int orden = Add("ORDEN", VarKind::NumOrd);
    StudySetCellText(0, orden, QStringLiteral("7"));
    StudySetCellText(0, nota, QStringLiteral("007"));
    SetStudyModified(false);
    const struct
    {
        int variable;
        const char *keyed;
        bool asked; // the difference dialog, and an error counted when the keyed value is taken
    } cases[] = {
        {num, "010", false},    {num, "10,0", false},  {edad, "034", false},
        {edad, "34,00", false}, {orden, "07", false},  {orden, "007", false},
        {sexo, "01", false},    {hijos, "03;1;", false}, {hijos, "3;01;3;", false},
        {nota, "007", false},   {nota, "7", true},     {edad, "35", true},
        {num, "10,5", true},    {orden, "70", true},
    };
    for (const auto &c : cases) {
        const QString stored = Cell(0, c.variable);
        SCOPED_TRACE(study.VariableAt(c.variable)->GetName().toStdString() + " " + c.keyed);
        differences.questions.clear();
        differences.keepRecorded = false;
        OpenPage({c.variable});
        const int errores = verification->ErrorCountVariable();
        SetStudyModified(false); // the error-count variable was added
        Key(QString::fromUtf8(c.keyed));
        EXPECT_EQ(differences.questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Cell(0, errores), c.asked ? QStringLiteral("1") : QString());
        if (!c.asked) {
            EXPECT_EQ(Cell(0, c.variable), stored);
            EXPECT_FALSE(StudyModified());
        }
        verification->Close(false);
        // Puts back the original text, because the asked cases took the keyed value.
        StudySetCellText(0, c.variable, stored);
        SetStudyModified(false);
    }
}

TEST_F(Verification, PageTakesADateOrTimeKeyedOtherwiseAsTheStoredOneWithoutCountingAnError)
{
    const int hora = Add("HORA", VarKind::Hora);
    const int cita = Add("CITA", VarKind::FechaHora);
    StudySetCellText(0, hora, QStringLiteral("09:05:00"));
    StudySetCellText(0, cita, QStringLiteral("20/03/2024 18:00:00"));
    SetStudyModified(false);
    ASSERT_EQ(Cell(0, fecha), QStringLiteral("01/02/2020"));
    const struct
    {
        int variable;
        const char *keyed;
        bool asked; // the difference dialog, and an error counted when the keyed value is taken
    } cases[] = {
        {fecha, "1/2/2020", false},      {fecha, "01/02/20", false},
        {fecha, "1/2/20", false},        {fecha, "01/2/2020", false},
        {fecha, "2/1/2020", true},       {fecha, "1/2/2021", true},
        {fecha, "1/2/1920", true},       {hora, "9:05", false},
        {hora, "9:5:0", false},          {hora, "09:05:01", true},
        {cita, "20/3/24 18:00", false},  {cita, "20/03/2024 18:00:00", false},
        {cita, "20/3/2024 18:01", true}, {cita, "20/3/2024", true},
    };
    for (const auto &c : cases) {
        // The value as stored (a date and time shows only its date).
        const double stored = study.GetCellNumber(0, c.variable);
        SCOPED_TRACE(study.VariableAt(c.variable)->GetName().toStdString() + " " + c.keyed);
        differences.questions.clear();
        differences.keepRecorded = false;
        OpenPage({c.variable});
        const int errores = verification->ErrorCountVariable();
        SetStudyModified(false); // the error-count variable was added
        Key(QString::fromUtf8(c.keyed));
        EXPECT_EQ(differences.questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Cell(0, errores), c.asked ? QStringLiteral("1") : QString());
        if (!c.asked) {
            EXPECT_EQ(study.GetCellNumber(0, c.variable), stored);
            EXPECT_FALSE(StudyModified());
        }
        verification->Close(false);
        // Restored by number, since taking the keyed value may have changed it.
        study.SetCellNumber(0, c.variable, stored);
        SetStudyModified(false);
    }
}

TEST_F(Verification, APageJumpKeepsItsDashesAtTheNormalEndOfTheRecord)
{
    // SEXO 1 jumps to NOTA and dashes the chosen EDAD. Ending the record normally stores that
    // dash, while HIJOS, which is not chosen, keeps 1;3 although it lies inside the jumped range.
    ASSERT_TRUE(study.AddJump(sexo, QStringLiteral("NOTA"), true, QString(), QStringLiteral("SEXO = 1")));
    OpenPage({sexo, edad, nota});
    Key(QStringLiteral("1"));
    EXPECT_EQ(Current(), QStringLiteral("NOTA"));
    Key(QStringLiteral("hola"));
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("2/3"));
    EXPECT_EQ(Cell(0, edad), QStringLiteral("-"));
    EXPECT_EQ(Cell(0, hijos), QStringLiteral("1;3")); // not chosen: untouched
}

TEST_F(Verification, LocatingWalksTheSelection)
{
    // NUM > 10 selects records 2 and 3. The session opens at the first selected one, and the
    // position shows its record number over all three.
    study.SetSelection(QStringLiteral("NUM > 10"), QString());
    OpenPage({sexo}, num);
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("2/3"));
    // The text is matched against NUM, the selection variable: 12 is record 3.
    EXPECT_TRUE(verification->LocateRecord(QStringLiteral("12")));
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));
    EXPECT_FALSE(verification->LocateRecord(QStringLiteral("10"))); // not selected
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));
    EXPECT_FALSE(verification->LocateRecord(QStringLiteral("99")));
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));

    // Two selected records: the step stays within 0 and the count - 1.
    EXPECT_EQ(verification->StepLocateText(QStringLiteral("0"), +1), QStringLiteral("1"));
    EXPECT_EQ(verification->StepLocateText(QStringLiteral("1"), +1), QStringLiteral("1"));
    EXPECT_EQ(verification->StepLocateText(QStringLiteral("1"), -1), QStringLiteral("0"));
    EXPECT_EQ(verification->StepLocateText(QStringLiteral("0"), -1), QStringLiteral("0"));
    // Text that is not a number comes back unchanged.
    EXPECT_EQ(verification->StepLocateText(QStringLiteral("x"), +1), QStringLiteral("x"));
}

TEST_F(Verification, UndefinedCodesGoThroughTheDialogInTheGridAndBoxesOnThePage)
{
    // Both coded variables use undefined-code mode 2. In the grid the undefined 7 goes to the
    // services' question hook, quoted, and SEXO gains a third code. With keepRecorded false the 7
    // is then written.
    dynamic_cast<TVariableFisica &>(*study.VariableAt(sexo)).UndefinedCodeDialog = 2;
    dynamic_cast<TVariableFisica &>(*study.VariableAt(hijos)).UndefinedCodeDialog = 2;
    OpenGrid();
    differences.keepRecorded = false;
    Key(QStringLiteral("10"));
    Key(QStringLiteral("7"));
    ASSERT_EQ(services.undefinedQuestions.size(), 1u);
    EXPECT_EQ(services.undefinedQuestions[0].mode, 2);
    EXPECT_EQ(services.undefinedQuestions[0].code, QStringLiteral("\"7\""));
    EXPECT_EQ(StudyCodeCount(sexo), 3);
    EXPECT_EQ(Cell(0, sexo), QStringLiteral("7"));
    verification->Close(false);

    // The page form asks through a box instead, with the trailing semicolon dropped from the list.
    // Yes adds 5 and 6 as two codes, taking HIJOS from 4 to 6.
    OpenPage({hijos});
    boxes.Answer(IdYes);
    Key(QStringLiteral("1;5;6;"));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("El código \"1;5;6\" de la variable\n\"HIJOS\" de tipo ") +
                  StudyVariableKindName(VarKind::Multiple) +
                  QStringLiteral("\rno está definido. ¿ Desea aceptar y añadirlo ?"));
    EXPECT_EQ(StudyCodeCount(hijos), 6); // one code per undefined value
}

TEST_F(Verification, PageFiltersOfTheNextVariableSkipOrEndTheRecord)
{
    // Both filters sit on EDAD, the variable after SEXO. With SEXO 1 the first skips to FECHA,
    // dashing EDAD and HIJOS without any box. With SEXO 2 the second, which has no target, ends
    // the interview with its message box and stores EDAD as a dash.
    ASSERT_TRUE(study.AddFilter(edad, QStringLiteral("FECHA"), true, QString(), QStringLiteral("SEXO = 1")));
    ASSERT_TRUE(study.AddFilter(edad, QString(), true, QStringLiteral("Sin hijos"), QStringLiteral("SEXO = 2")));
    OpenPage({sexo, edad, hijos, fecha});
    Key(QStringLiteral("1"));
    EXPECT_EQ(Current(), QStringLiteral("FECHA"));
    EXPECT_EQ(verification->RowText(2), QStringLiteral("-"));
    EXPECT_EQ(verification->RowText(3), QStringLiteral("-"));
    EXPECT_TRUE(boxes.Boxes().empty());

    verification->KeyPressed(TEntryKey::PageDown);
    Key(QStringLiteral("2"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("Se ha cumplido un filtro que finalizará con la entrevista.\nSin hijos"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Final entrevista"));
    EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("3/3"));
    EXPECT_EQ(Cell(1, edad), QStringLiteral("-"));
    EXPECT_EQ(Cell(1, nota), QStringLiteral("adiós")); // not chosen: untouched
}

TEST_F(Verification, RekeyingBeforeAJumpOpensTheDashedRowsAgain)
{
    // SEXO 1 jumps to FECHA, dashing EDAD and HIJOS. Three Ups reach SEXO because dashed rows are
    // not skipped, and rekeying 2 reopens them empty, with the cursor on EDAD.
    ASSERT_TRUE(study.AddJump(sexo, QStringLiteral("FECHA"), true, QString(), QStringLiteral("SEXO = 1")));
    OpenGrid();
    Key(QStringLiteral("10"));
    Key(QStringLiteral("1"));
    EXPECT_EQ(Current(), QStringLiteral("FECHA"));
    verification->KeyPressed(TEntryKey::Up);
    verification->KeyPressed(TEntryKey::Up);
    verification->KeyPressed(TEntryKey::Up);
    EXPECT_EQ(Current(), QStringLiteral("SEXO"));
    differences.keepRecorded = false;
    Key(QStringLiteral("2"));
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
    EXPECT_EQ(verification->RowText(2), QString());
    EXPECT_EQ(verification->RowText(3), QString());
    // Rows opened again are not written when the record is left.
    verification->KeyPressed(TEntryKey::PageDown);
    EXPECT_EQ(Cell(0, edad), QStringLiteral("34"));
    EXPECT_EQ(Cell(0, hijos), QStringLiteral("1;3"));
}

TEST_F(Verification, DatesWaitForTheirPartsAndAnEmptyTextTakesTheRecordingDefault)
{
    // IntGra set to & makes the empty-text default visible: an empty NOTA is compared as & against
    // hola, which is a difference.
    CurrentStudy()->Properties().IntGra = QStringLiteral("&");
    OpenGrid();
    for (int i = 0; i < 4; ++i)
        verification->KeyPressed(TEntryKey::Down);
    EXPECT_EQ(Current(), QStringLiteral("FECHA"));
    // Each partial date gains a slash and waits; only the full date is accepted, and it matches.
    Key(QStringLiteral("01"));
    EXPECT_EQ(verification->Editor().Text, QStringLiteral("01/"));
    Key(QStringLiteral("01/02"));
    EXPECT_EQ(verification->Editor().Text, QStringLiteral("01/02/"));
    Key(QStringLiteral("01/02/2020"));
    EXPECT_EQ(Current(), QStringLiteral("NOTA"));
    EXPECT_TRUE(differences.questions.empty());
    Key(QString());
    ASSERT_EQ(differences.questions.size(), 1u);
    EXPECT_EQ(differences.questions[0].verification, QStringLiteral("&"));
}

TEST_F(Verification, ADateAndTimeIsVerifiedWithItsTimeOfDayInBothStyles)
{
    const int cita = Add("CITA", VarKind::FechaHora);
    StudySetCellText(0, cita, QStringLiteral("20/03/2024 18:00:00"));
    SetStudyModified(false);
    // The same steps run in the grid and then on the page.
    for (const bool page : {false, true}) {
        differences.questions.clear();
        if (page)
            OpenPage({cita});
        else
            OpenGrid();
        SetStudyModified(false); // the page style added its error count
        while (Current() != QStringLiteral("CITA"))
            verification->KeyPressed(TEntryKey::Down);
        // The stored value, time and all: no difference, nothing written.
        Key(QStringLiteral("20/03/2024 18:00:00"));
        EXPECT_TRUE(differences.questions.empty()) << page;
        EXPECT_TRUE(boxes.Boxes().empty()) << page;
        EXPECT_EQ(verification->RecordNumberText(), QStringLiteral("2/3")) << page;
        EXPECT_FALSE(StudyModified()) << page;
        // Another time of the same day is a difference, shown with both times.
        verification->FirstRecord();
        while (Current() != QStringLiteral("CITA"))
            verification->KeyPressed(TEntryKey::Down);
        Key(QStringLiteral("20/03/2024 19:30:00"));
        ASSERT_EQ(differences.questions.size(), 1u) << page;
        EXPECT_EQ(differences.questions[0].recorded, QStringLiteral("20/03/2024 18:00:00"));
        EXPECT_EQ(differences.questions[0].verification, QStringLiteral("20/03/2024 19:30:00"));
        verification->Close(false);
    }
}

TEST_F(Verification, ArrivalOnABeepingRowSoundsByTheFormsStyle)
{
    // Arriving on a beeping row sounds by style: the grid uses the default beep, and the page form
    // counts a separate sound as soon as it opens on SEXO.
    study.VariableAt(sexo)->Beep = true;
    OpenGrid();
    verification->KeyPressed(TEntryKey::Down);
    EXPECT_EQ(services.defaultBeeps, 1);
    EXPECT_EQ(services.sounds, 0);
    verification->Close(false);
    OpenPage({sexo});
    EXPECT_EQ(services.sounds, 1);
}

TEST_F(Verification, SelectingASeparatorMovesOnInTheDirectionOfTravel)
{
    study.VariableAt(edad)->PageBreak = true;
    OpenGrid(); // rows: NUM, SEXO, separator, EDAD, ...
    ASSERT_EQ(verification->Rows()[2].Variable, -1);
    // Selecting separator row 2 coming from row 1 goes on down to EDAD. Selecting it again from
    // EDAD goes back up to SEXO.
    verification->SelectRow(1);
    verification->SelectRow(2);
    EXPECT_EQ(Current(), QStringLiteral("EDAD"));
    verification->SelectRow(2);
    EXPECT_EQ(Current(), QStringLiteral("SEXO"));
}

} // namespace
} // namespace vexaldrin::test
