// The acceptance pipeline on its own, without a form: a typed value, the row's kind and the
// study's rules give the outcome, the value or the editor's text, and the box the form shows.

#include "EntryTestSupport.h"

#include "app/entry/Acceptance.h"
#include "app/entry/VerificationSession.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "model/study/Lin.h"
#include "model/support/Globals.h"

#include <functional>

using namespace vexaldrin::test;

namespace {

// Answers the difference dialog as told and remembers whether it was asked.
class DifferenceAnswer : public TVerificationDifferences
{
public:
    bool keepRecorded = false;
    int asked = 0;
    bool KeepRecorded(const QString &, const QString &, const QString &, const QString &) override
    {
        ++asked;
        return keepRecorded;
    }
};

// Chooses which acceptance rules a case is built with; any value other than GridEntry sends the
// case down the verification path, against a stored record.
enum class Form
{
    GridEntry,
    GridVerification,
    PageVerification,
};

// One row of the case table; the fields after message have defaults, so entry cases list only the
// first nine.
struct PipelineCase
{
    const char *step;
    int kind; // of the variable V (index 0); Z and W follow
    // Each code is added to V with the number's text as both of AddCode's arguments.
    std::vector<int> codes;
    // nullptr adds no rules; it runs after all three variables exist, so it can name Z and W.
    std::function<void(TEstudi &)> rules; // the study's rules, on V, Z and W
    const char *typed;
    TAcceptanceOutcome outcome;
    const char *shown; // accepted: the value; otherwise the editor's text
    TRefusal reason;
    const char *message; // the box the form showed; "" for none
    int target = -1;     // accepted: where keying goes on
    Form form = Form::GridEntry;
    const char *stored = ""; // verification: V's stored value
    // The answer DifferenceAnswer gives if the verification dialog is asked.
    bool keepRecorded = false;
    // How many times the dialog must have been asked; it stays 0 for entry cases and where stored
    // and keyed values agree.
    int differencesAsked = 0;
};

// Indices of the three variables, matching the order in which the test body adds them.
constexpr int V = 0;
constexpr int Z = 1;
constexpr int W = 2;

// Each case gets a fresh study made current, plus recorders for message boxes and desktop
// services.
class Pipeline : public ::testing::TestWithParam<PipelineCase>
{
protected:
    // Some cases set these globals (the keypad case sets CalcCentreMode, entry cases set
    // EntryFormActive), so they are cleared here or they would carry into the next case.
    void TearDown() override
    {
        CalcCentreMode = false;
        EntryFormActive = false;
    }

    TEstudi study;
    // Declared after study, so the scope is built after the study and destroyed before it.
    TCurrentStudyScope current{&study};
    MessageBoxRecorder boxes;
    EntryServicesRecorder services;
};

TEST_P(Pipeline, EachStepDecidesOnce)
{
    const PipelineCase &c = GetParam();
    SCOPED_TRACE(c.step);
    // V is added first so it lands at index 0, as the V constant assumes.
    study.AddVariable(QStringLiteral("V"), c.kind);
    for (int code : c.codes)
        study.VariableAt(V)->AddCode(QString::number(code), QString::number(code));
    study.AddVariable(QStringLiteral("Z"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("W"), VarKind::NumMet);
    // Rules are applied only once V, Z and W all exist, since jumps and filters name W and Z.
    if (c.rules)
        c.rules(study);

    const bool verification = c.form != Form::GridEntry;
    DifferenceAnswer differences;
    differences.keepRecorded = c.keepRecorded;
    // Page verification differs from grid verification only in the policy handed to
    // ForVerification.
    const TAcceptanceRules rules =
        c.form == Form::GridEntry ? TAcceptanceRules::ForEntry(TEntryPolicy::GridForm())
        : c.form == Form::GridVerification
            ? TAcceptanceRules::ForVerification(TVerificationPolicy::GridForm())
            : TAcceptanceRules::ForVerification(TVerificationPolicy::PageForm());
    TAcceptance pipeline(rules, services, &differences);
    // Three matches the V, Z and W added above.
    pipeline.SetVariableCount(3);

    // Entry reads the rows for record -1; verification the stored record.
    TEntryLines rows;
    // One empty row per variable; the active scope below keeps them visible to Accept until the
    // test body ends.
    for (int v = V; v <= W; ++v)
        rows.Add(v, 0, QString());
    const TActiveEntryLinesScope active(&rows);
    TAcceptanceInput input;
    input.Variable = V;
    input.Typed = QString::fromUtf8(c.typed);
    if (verification) {
        // Verification stores c.stored in V of a new record, e.g. "3" against a typed "4", which
        // makes the pipeline ask the difference dialog once.
        const int record = study.AppendRecord(false);
        study.SetCellText(record, V, QString::fromUtf8(c.stored));
        SetStudyCurrentRecord(record);
        input.Record = record;
    } else {
        // Entry works on record -1 with the entry form flagged active, and hands Accept V's row.
        EntryFormActive = true;
        SetStudyCurrentRecord(-1);
        input.Row = rows.At(V);
    }

    const TAcceptanceResult result = pipeline.Accept(input);
    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_EQ(result.Reason, c.reason);
    const QString shown = QString::fromUtf8(c.shown);
    // Value and Target are checked only for an accepted outcome; a waiting or refused outcome is
    // judged by the text left in the editor.
    if (c.outcome == TAcceptanceOutcome::Accepted) {
        EXPECT_EQ(result.Value, shown);
        EXPECT_EQ(result.Target, c.target);
    } else {
        EXPECT_EQ(result.EditorText, shown);
    }
    EXPECT_EQ(result.Message.Text, QString::fromUtf8(c.message));
    // The box recorder is checked only when a message is expected.
    if (*c.message) {
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8(c.message));
    }
    // Every case checks the dialog count, so entry cases also prove the dialog was never asked.
    EXPECT_EQ(differences.asked, c.differencesAsked);
}

// E.g. "1" for a Multiple variable waits with "1;" in the editor, while "1230" for a time is
// accepted as "12:30:00" and keying moves on to Z.
const PipelineCase kCases[] = {
    {"a list waits for its next item",
     VarKind::Multiple,
     {1, 2},
     nullptr,
     "1",
     TAcceptanceOutcome::WaitsForMore,
     "1;",
     TRefusal::None,
     ""},
    {"a date waits for its next part",
     VarKind::Fecha,
     {},
     nullptr,
     "12",
     TAcceptanceOutcome::WaitsForMore,
     "12/",
     TRefusal::None,
     ""},
    {"a compact time is completed",
     VarKind::Hora,
     {},
     nullptr,
     "1230",
     TAcceptanceOutcome::Accepted,
     "12:30:00",
     TRefusal::None,
     "",
     Z},
    {"syntax",
     VarKind::CatNom,
     {1, 2},
     nullptr,
     "1x",
     TAcceptanceOutcome::Refused,
     "1x",
     TRefusal::Syntax,
     "La entrada de datos \"1x\" de la variable\n\"V\" de tipo Categoría/Nominal es incorrecta"},
    {"code page",
     VarKind::Alfanumerica,
     {},
     nullptr,
     "a\u2713",
     TAcceptanceOutcome::Refused,
     "a\u2713",
     TRefusal::CodePage,
     "No se han escrito los caracteres \"\u2713\": el archivo del estudio solo guarda los "
     "caracteres de Europa occidental (Windows-1252)."},
    {"allowed values",
     VarKind::NumMet,
     {},
     [](TEstudi &s) { s.VariableAt(V)->SetValuesText(QStringLiteral("1_5")); },
     "7",
     TAcceptanceOutcome::Refused,
     "7",
     TRefusal::AllowedValues,
     "Valor no permitido"},
    {"undefined code",
     VarKind::CatNom,
     {1, 2},
     nullptr,
     "3",
     TAcceptanceOutcome::Refused,
     "3",
     TRefusal::UndefinedCode,
     "El código \"3\" de la variable\n\"V\" de tipo Categoría/Nominal no está definido"},
    {"keypad code",
     VarKind::CatNom,
     {23},
     [](TEstudi &s) {
         // This case turns on CalcCentreMode and sets RecordingType to 1, under which ";;3" is
         // accepted as the code 23.
         CalcCentreMode = true;
         s.VariableAt(V)->RecordingType = 1;
     },
     ";;3",
     TAcceptanceOutcome::Accepted,
     "23",
     TRefusal::None,
     "",
     Z},
    {"control",
     VarKind::NumMet,
     {},
     [](TEstudi &s) {
         // An ASSERT inside the lambda returns only from the lambda; a failure is still recorded
         // against the test.
         ASSERT_TRUE(
             s.AddControl(V, QStringLiteral("V > 90"), QStringLiteral("Imposible"), false, true));
     },
     "95",
     TAcceptanceOutcome::Refused,
     "95",
     TRefusal::Control,
     "Se cumple el control número 1: V > 90\nde la variable \"V\"\nNo se puede "
     "continuar\nImposible"},
    {"jump",
     VarKind::CatNom,
     {1, 2},
     [](TEstudi &s) {
         // The jump fires when V = 2, so typing "2" sends keying to W and skips Z.
         ASSERT_TRUE(s.AddJump(V, QStringLiteral("W"), true, QString(), QStringLiteral("V = 2")));
     },
     "2",
     TAcceptanceOutcome::Accepted,
     "2",
     TRefusal::None,
     "",
     W},
    {"jump to an invalid target",
     VarKind::CatNom,
     {1, 2},
     [](TEstudi &s) {
         ASSERT_TRUE(s.AddJump(V, QStringLiteral("W"), true, QString(), QStringLiteral("V = 2")));
         // The jump's target is replaced by "NADIE", which is not a variable of the study; the
         // refusal comes with a typed "1", which does not meet the condition V = 2.
         s.SetJump(V, 0, false, QString(), QStringLiteral("V = 2"), QStringLiteral("NADIE"));
     },
     "1",
     TAcceptanceOutcome::Refused,
     "1",
     TRefusal::Jump,
     "Incorrecta variable de salto en el salto número 1\nde la variable \"V\""},
    {"required (an empty text is the variable's enter value, no answer)",
     VarKind::NumMet,
     {},
     [](TEstudi &s) { s.VariableAt(V)->CarriedFlag2 = 1; },
     "",
     TAcceptanceOutcome::Refused,
     "&",
     TRefusal::Required,
     "La variable V ha sido marcada como Imprescindible por lo que debe ser grabada"},
    {"verification keeps the recorded value",
     VarKind::NumMet,
     {},
     nullptr,
     "4",
     TAcceptanceOutcome::Accepted,
     "3",
     TRefusal::None,
     "",
     Z,
     Form::GridVerification,
     "3",
     true,
     1},
    {"verification takes the keyed value",
     VarKind::NumMet,
     {},
     nullptr,
     "4",
     TAcceptanceOutcome::Accepted,
     "4",
     TRefusal::None,
     "",
     Z,
     Form::GridVerification,
     "3",
     false,
     1},
    {"verification compares values, not spellings",
     VarKind::Multiple,
     {1, 2},
     nullptr,
     "2;1;",
     TAcceptanceOutcome::Accepted,
     "1;2",
     TRefusal::None,
     "",
     Z,
     Form::PageVerification,
     "1;2"},
    {"the filter of the target",
     VarKind::NumMet,
     {},
     [](TEstudi &s) {
         // The filter sits on Z with the condition V = 5, so accepting "5" makes keying go on at W
         // instead of Z.
         ASSERT_TRUE(s.AddFilter(Z, QStringLiteral("W"), true, QString(), QStringLiteral("V = 5")));
     },
     "5",
     TAcceptanceOutcome::Accepted,
     "5",
     TRefusal::None,
     "",
     W,
     Form::PageVerification,
     "5"},
};

// Each entry of kCases runs as its own instance of EachStepDecidesOnce.
INSTANTIATE_TEST_SUITE_P(Steps, Pipeline, ::testing::ValuesIn(kCases));

} // namespace
