#pragma once

// TAcceptance: what a typed value becomes, decided in one place for record entry and
// verification, without a widget.

#include "app/entry/EntryPolicy.h"
#include "app/entry/EntryServices.h"
#include "app/entry/KeypadCodes.h"
#include "app/entry/RuleChecks.h"
#include "app/entry/VerificationPolicy.h"

#include <QString>

#include <functional>

struct TLin;
class TVariable;
class TVerificationDifferences;

// What differs between the forms in the acceptance of a typed value; everything else the four
// forms share. Made from the entry or verification policy of the form.
struct TAcceptanceRules
{
    QString FormCaption;
    // Trailing blanks and control characters of a typed value are dropped.
    bool TrimTypedValue = true;
    // Entry: a leading "*" is dropped and an empty text takes the variable's enter value before
    // any check. Verification: an empty text takes the study's enter value once a date is whole.
    bool EntryEnterValue = true;
    bool PlainShorthand = false;
    // The automatic Enter of a list counts the characters after the last list separator (else
    // after the last ";").
    bool AutoEnterAfterListSeparator = true;
    // Lists are normalised under column-code keying for plain-typed variables too.
    bool NormaliseListsInCalcCentre = false;
    TDateTimeKeying DateTimeKeying = TDateTimeKeying::CompactFormsAndTimes;
    // Keypad multiple responses keep only the values that have a code.
    bool KeepDefinedCodes = true;
    // The caption of a keypad categorical value of the wrong syntax.
    QString KeypadSyntaxCaption;
    bool BlankAfterNameInMessages = false;
    bool CheckAllowedValues = true;
    bool AllowedValuesBeep = true;
    bool UndefinedCodesEveryMode = true;
    bool UndefinedCodeDialog = true;
    // The caption of an undefined code refused where the dialog is used.
    QString UndefinedCodeCaption;
    bool SpecialCodeTextsDefined = false;
    bool OneCodeForUndefinedValues = true;
    // The question that adds undefined codes has Yes focused.
    bool AddCodesYesFocused = false;
    bool ControlBeepAndHeader = true;
    // Every control that holds asks whether to go on, Yes focused, with its header only.
    bool ControlsAlwaysAsk = false;
    // Captions of a control and a jump that cannot be evaluated (empty: the rules' own).
    QString RuleErrorCaption;
    // A jump to a computed variable, and a "$" jump whose block runs to the end, are invalid
    // targets (else the end of the record).
    bool StrictJumpTargets = true;
    bool NextVariableBelowNine = false;
    bool CheckRequired = true;
    // Verification: the value is compared with the stored one and a difference settled by the
    // difference dialog; page verification compares values, not their spellings, and counts the
    // values taken from the second keying.
    bool CompareWithStored = false;
    bool CompareValues = false;
    bool CountErrors = false;
    // The filters of the variable a jump leads to are run.
    bool FiltersOfTarget = false;

    static TAcceptanceRules ForEntry(const TEntryPolicy &policy);
    static TAcceptanceRules ForVerification(const TVerificationPolicy &policy);
};

enum class TAcceptanceOutcome
{
    Accepted,     // the value is taken: store Value, show EditorText, go on at Target
    WaitsForMore, // a list item, a date or time part: the editor shows the completed text
    Refused,      // the value is not taken: Reason, and Message when the form showed one
};

enum class TRefusal
{
    None,
    Syntax,
    CodePage,
    AllowedValues,
    UndefinedCode,
    Control,
    Jump,
    Required,
    InternalError,
};

// A box the pipeline showed.
struct TAcceptanceMessage
{
    QString Text;
    QString Caption;
};

struct TAcceptanceResult
{
    TAcceptanceOutcome Outcome = TAcceptanceOutcome::Refused;
    // Accepted: the value to store (code form).
    QString Value;
    // What the editor shows: the keypad form of the value, the completed text waiting for more,
    // or the text to correct.
    QString EditorText;
    TRefusal Reason = TRefusal::None;
    // The last box of the refusal (empty when the operator refused it himself in a question).
    TAcceptanceMessage Message;
    // Accepted: the variable entry goes on at (the variable count: the end of the record) and
    // the message of the jump that ends the interview.
    int Target = -1;
    QString EndMessage;
    // The syntax step was passed; a date or time that stops before it is a fragment.
    bool SyntaxPassed = false;
    // The control step was passed (or skipped).
    bool ControlsPassed = false;
};

// A value typed into a row and what the form knows about it.
struct TAcceptanceInput
{
    int Variable = -1;
    QString Typed;
    // Entry: the row keeps the code text of the typed value even when it is refused, and holds
    // the completed value before the rules read it (they read the rows). Verification: none.
    TLin *Row = nullptr;
    // A filter of this row has just fired: its controls are skipped.
    bool SkipControls = false;
    // An action leaves the row (a store, a move, "&Aceptar"): a list typed item by item is
    // complete, and a time with hours and minutes is taken with 00 seconds.
    bool Leaving = false;
    // Verification: the record compared with and the variable that counts its errors.
    int Record = -1;
    int ErrorCountVariable = -1;
};

// The acceptance pipeline: completion, syntax, code page, allowed values, codes and keypad
// codes, undefined codes, times in full, the comparison with the stored value (verification),
// controls, jumps, the required mark and the filters of the target, in that order, each once.
// Boxes and questions go through the program's message boxes and the form's services.
class TAcceptance
{
public:
    TAcceptance(const TAcceptanceRules &rules, TEntryServices &services,
                TVerificationDifferences *differences = nullptr);

    // The variables that have a row: relative jump and filter targets go on at the next one.
    void SetHasRow(std::function<bool(int)> hasRow) { m_hasRow = std::move(hasRow); }
    // A failure inside a step (its number, and whether the value is refused for it alone): the
    // form reports it.
    void SetInternalErrorReport(std::function<void(int, bool)> report)
    {
        m_report = std::move(report);
    }
    // The variables the form keys (those that existed when it opened).
    void SetVariableCount(int count) { m_variableCount = count; }

    TAcceptanceResult Accept(const TAcceptanceInput &input);
    // The automatic Enter: typing that fills a plain-typed field (a list's last item) to its
    // length, unless the text begins with "*".
    bool TypingFillsField(int variable, const QString &text) const;

    // The target of the first filter of the variable that holds and leads past `after`; -1
    // when none. A filter that cannot be evaluated does not hold.
    int FilterTarget(int variable, int after);
    // The jump and filter targets "?", "$" and names; -1 for an unknown name. ranPast: a "?" or
    // "$" whose next variable with a row lies past the last one.
    int ResolveTarget(int variable, const QString &target, bool *ranPast = nullptr) const;
    TKeypadField KeypadFieldOf(int variable) const;

private:
    class TRun;

    bool Valores(int variable, const QString &text, TAcceptanceMessage &message);
    bool CheckUndefinedCodes(int variable, const QString &text, TAcceptanceMessage &message);
    bool CheckControls(int variable, TAcceptanceMessage &message);
    int EvaluateJumps(int variable, QString &endMessage, TAcceptanceMessage &message);
    bool RequiredValueMissing(int variable, const QString &text, TAcceptanceMessage &message);
    void CompareWithStored(const TAcceptanceInput &input, QString &text);
    int NextVariableWithRow(int variable) const;
    QString QuotedName(int variable, bool blankBeforeClosingQuote = false) const;
    QString KindName(int variable) const;
    void ReportInternalError(int number, bool valueRefused = true);

    TAcceptanceRules m_rules;
    TEntryServices &m_services;
    TVerificationDifferences *m_differences;
    std::function<bool(int)> m_hasRow;
    std::function<void(int, bool)> m_report;
    int m_variableCount = 0;
};

// The stored value a keyed one is compared with: the cell's text, a date and time with its time
// of day.
QString StoredComparisonText(int record, int variable);
