// TAcceptance, the acceptance pipeline of a typed value: completion, syntax, allowed values,
// codes, the comparison with the stored value, controls, jumps, the required mark and filters.

#include "app/entry/Acceptance.h"
#include "app/entry/VerificationSession.h"

#include "expr/Evaluador.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableMultiple.h"
#include "model/rules/Salto.h"
#include "model/rules/ValueText.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Lin.h"
#include "model/study/Propietats.h"
#include "model/study/StudyDefinitions.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"

#include <QStringList>

#include <exception>
#include <set>

using vexaldrin::Translate;

namespace {

// Passed as the count bound to every TEvaluador scan in Valores: the scans of the allowed values
// and the scan of a multiple response's integers.
constexpr int MaxRanges = 2048;

// The caption of the entry messages. Syntax, code-page, incomplete-value and message-box
// undefined-code refusals use it whatever the form's own caption is.
QString EntryCaption()
{
    return Translate(QStringLiteral("Introducir datos"));
}

QString ControlsCaption()
{
    return Translate(QStringLiteral("Controles de variable"));
}

QString ContinueQuestion()
{
    return Translate(QStringLiteral("¿ Desea continuar ?"));
}

// Each lookup asks the current study, so a run sees the variables as the study holds them at that
// moment. Only some callers test the result for null.
TVariable *VariableAt(int variable)
{
    return CurrentStudy()->VariableAt(variable);
}

// An index with no variable yields VarKind::Undefined. EvaluateJumps and NextKeyedVariable can
// then ask about any index, including one past the last variable.
std::uint8_t ValueKindOf(int variable)
{
    const TVariable *v = VariableAt(variable);
    return v ? v->GetValueKind() : VarKind::Undefined;
}

// The box kinds of the pipeline; each remembers what it said.
void ErrorBox(TAcceptanceMessage &said, const QString &text, const QString &caption)
{
    // The text is recorded before the box opens, so the result's Message holds the last box the
    // run showed.
    said = {text, caption};
    ShowErrorBox(text, caption);
}

void InfoBox(TAcceptanceMessage &said, const QString &text, const QString &caption)
{
    said = {text, caption};
    ShowInfoBox(text, caption);
}

// yesFocused picks which button is the default. Only IdYes counts as yes; every other answer
// refuses.
bool Ask(const QString &text, const QString &caption, bool yesFocused)
{
    return (yesFocused ? AskYesNo(text, caption) : AskYesNoDefaultNo(text, caption)) ==
           vexaldrin::IdYes;
}

// A list of integers rebuilt sorted, each number once, joined with the list separator; false
// (text untouched) when a part is no integer. An empty last part is skipped.
bool RebuildIntegerList(QString &text)
{
    const QString separator = TMisc::GetListSeparator();
    QStringList parts = text.split(separator);
    // A trailing separator leaves an empty last part: "3;1;" splits into "3", "1" and "", and the
    // "" is dropped. An empty text splits into one empty part, which is dropped here too, so it
    // returns false below.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.isEmpty())
        return false;
    // std::set keeps the numbers ascending and drops repeats, and toInt reads "01" as 1. So
    // "3;01;1" becomes "1;3" when the separator is ";", and "07" becomes "7". A part such as "1.5"
    // or "abc" stops the rebuild with the text unchanged.
    std::set<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        numbers.insert(number);
    }
    QStringList joined;
    for (int number : numbers)
        joined << QString::number(number);
    text = joined.join(separator);
    return true;
}

// Two texts of a numeric variable that are the same number, neither a special sign.
bool SameNumber(std::uint8_t valueKind, const QString &a, const QString &b)
{
    if (valueKind != VarKind::NumMet && valueKind != VarKind::NumOrd)
        return false;
    // An empty text or a special sign is never the same number, so such a value is compared only
    // as text.
    if (IsEmptyOrSign(a) || IsEmptyOrSign(b))
        return false;
    double x = 0;
    double y = 0;
    // Both texts must parse: "1.50" and "1.5" are the same number, so CompareWithStored keeps the
    // stored spelling.
    return vexaldrin::TryStrToFloat(a, x) && vexaldrin::TryStrToFloat(b, y) && x == y;
}

// Two texts of a date, time or date-and-time variable that are the same moment, neither a
// special sign: each read as the variable reads a value it stores (1/2/20 is 01/02/2020).
bool SameMoment(const TVariable *variable, const QString &a, const QString &b)
{
    // A variable that is not a TVariableTiempo never matches here. Its texts fall to the plain
    // text comparison.
    const auto *moments = dynamic_cast<const TVariableTiempo *>(variable);
    if (!moments || IsEmptyOrSign(a) || IsEmptyOrSign(b))
        return false;
    double x = 0;
    double y = 0;
    return moments->ValueOfText(a, x) && moments->ValueOfText(b, y) && x == y;
}

// A time with hours and minutes waiting for its seconds ("10:30:", or a date and time ending so)
// is taken with 00 seconds.
bool CompleteSeconds(QString &text)
{
    // With no blank, lastIndexOf returns -1 and mid(0) takes the whole text. For "01/02/2020
    // 10:30:" only "10:30:" is examined.
    const QString time = text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1);
    const QStringList parts = time.split(QLatin1Char(':'));
    // "10:30:" splits into "10", "30" and "", so it passes. "10:30" (two parts) and "10:30:1"
    // (third part filled) do not.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || !parts[2].isEmpty())
        return false;
    // "10:30:" becomes "10:30:00".
    text += QStringLiteral("00");
    return true;
}

} // namespace

// Fields not set here keep TAcceptanceRules's defaults. Entry copies its policy's switches and
// always shows the entry caption on keypad syntax and undefined-code messages.
TAcceptanceRules TAcceptanceRules::ForEntry(const TEntryPolicy &policy)
{
    TAcceptanceRules rules;
    rules.FormCaption = Translate(QStringLiteral("Registrar/Modificar datos"));
    rules.TrimTypedValue = policy.TrimTypedValue;
    rules.PlainShorthand = policy.PlainShorthand;
    rules.AutoEnterAfterListSeparator = policy.AutoEnterAfterListSeparator;
    rules.NormaliseListsInCalcCentre = policy.NormaliseListsInCalcCentre;
    rules.KeypadSyntaxCaption = EntryCaption();
    rules.BlankAfterNameInMessages = policy.BlankAfterNameInMessages;
    rules.AllowedValuesBeep = policy.AllowedValuesBeep;
    rules.UndefinedCodesEveryMode = policy.UndefinedCodesEveryMode;
    rules.UndefinedCodeDialog = policy.UndefinedCodeDialog;
    rules.UndefinedCodeCaption = EntryCaption();
    rules.SpecialCodeTextsDefined = policy.SpecialCodeTextsDefined;
    rules.OneCodeForUndefinedValues = policy.OneCodeForUndefinedValues;
    rules.ControlBeepAndHeader = policy.ControlBeepAndHeader;
    rules.NextVariableBelowNine = policy.NextVariableBelowNine;
    return rules;
}

// Verification takes no enter value, so TypedText returns right after the trim. It checks no
// allowed values and no required mark. It compares every value with the stored one, so
// AllowedValuesAndCodes ends by writing differences into the study. Its own caption titles the
// syntax, code and rule boxes.
TAcceptanceRules TAcceptanceRules::ForVerification(const TVerificationPolicy &policy)
{
    TAcceptanceRules rules;
    rules.FormCaption = policy.Caption;
    rules.EntryEnterValue = false;
    rules.NormaliseListsInCalcCentre = true;
    rules.DateTimeKeying = TDateTimeKeying::DatesOnly;
    rules.KeepDefinedCodes = false;
    rules.KeypadSyntaxCaption = policy.Caption;
    rules.CheckAllowedValues = false;
    rules.UndefinedCodeDialog = policy.UndefinedCodeDialog;
    rules.UndefinedCodeCaption = policy.Caption;
    rules.OneCodeForUndefinedValues = false;
    rules.AddCodesYesFocused = true;
    rules.ControlBeepAndHeader = false;
    rules.ControlsAlwaysAsk = policy.ControlsAlwaysAsk;
    rules.RuleErrorCaption = policy.Caption;
    rules.StrictJumpTargets = false;
    rules.NextVariableBelowNine = policy.NextVariableBelowNine;
    rules.CheckRequired = false;
    rules.CompareWithStored = true;
    rules.CompareValues = policy.CompareValues;
    rules.CountErrors = policy.CountErrors;
    rules.FiltersOfTarget = policy.RunFilters;
    return rules;
}

// Only a date-and-time variable with a real value is rewritten: a shown "01/02/2020" becomes the
// full date and time of the stored value. Any other kind, or an empty cell or sign, is compared as
// the cell shows it.
QString StoredComparisonText(int record, int variable)
{
    const QString shown = StudyCellText(record, variable);
    const auto *dated = dynamic_cast<const TVariableDouble *>(VariableAt(variable));
    if (!dated || dated->GetValueKind() != VarKind::FechaHora || IsEmptyOrSign(shown))
        return shown;
    // A date and time shows its date alone, which no keyed date and time would match.
    return vexaldrin::DateTimeToStr(dated->GetValue(record));
}

// differences may be null. CompareWithStored then writes every difference into the study without
// asking which value to keep.
TAcceptance::TAcceptance(const TAcceptanceRules &rules, TEntryServices &services,
                         TVerificationDifferences *differences)
    : m_rules(rules), m_services(services), m_differences(differences)
{
}

// The registered reporter gets the number and whether the value was refused. Without one, the only
// sign of the failure is the default beep.
void TAcceptance::ReportInternalError(int number, bool valueRefused)
{
    if (m_report)
        m_report(number, valueRefused);
    else
        m_services.DefaultBeep();
}

// For a variable EDAD this gives "EDAD" or, with the blank, "EDAD ". A missing variable gives two
// quotes around nothing.
QString TAcceptance::QuotedName(int variable, bool blankBeforeClosingQuote) const
{
    const TVariable *v = VariableAt(variable);
    return QLatin1Char('"') + (v ? v->GetName() : QString()) +
           (blankBeforeClosingQuote ? QStringLiteral(" \"") : QStringLiteral("\""));
}

QString TAcceptance::KindName(int variable) const
{
    return StudyVariableKindName(ValueKindOf(variable));
}

// CalcCentreMode is read at each call, so a field built later follows a change of that mode. A
// missing variable leaves the field's other members at their defaults.
TKeypadField TAcceptance::KeypadFieldOf(int variable) const
{
    TKeypadField field;
    field.CalcCentre = CalcCentreMode;
    field.PlainShorthand = m_rules.PlainShorthand;
    if (const TVariable *v = VariableAt(variable)) {
        field.ValueKind = v->GetValueKind();
        field.Mode = std::uint8_t(v->RecordingType);
        field.Variable = v;
    }
    return field;
}

// True only for a variable with RecordingType 0 and a positive RecordingField, when the text
// reaches exactly that many characters. A text that starts with '*' never fills the field.
bool TAcceptance::TypingFillsField(int variable, const QString &text) const
{
    const TVariable *v = VariableAt(variable);
    if (!v || v->RecordingType != 0 || v->RecordingField < 1 || text.startsWith(QLatin1Char('*')))
        return false;
    QString counted = text;
    // A list counts only its last item. With a field of 2 and the separator ";", "1;23" counts
    // "23" and fills the field, while "1;2" counts "2" and does not.
    if (v->GetValueKind() == VarKind::Multiple) {
        const QString separator =
            m_rules.AutoEnterAfterListSeparator ? TMisc::GetListSeparator() : QStringLiteral(";");
        const qsizetype at = text.lastIndexOf(separator);
        if (at >= 0)
            counted = text.mid(at + separator.size());
    }
    return counted.size() == v->RecordingField;
}

// ---- one run of the pipeline --------------------------------------------------------------------

// The state of one value on its way through the steps. Each step returns false when the value
// stops there (refused or waiting); the result then says why.
class TAcceptance::TRun
{
public:
    // m_variable is dereferenced at once, so a TRun may be built only for an existing variable,
    // which Accept checks. m_typed keeps the arrival text for messages while m_text is rewritten
    // by each step.
    TRun(TAcceptance &pipeline, const TAcceptanceInput &input)
        : m_pipeline(pipeline), m_rules(pipeline.m_rules), m_input(input),
          m_variable(VariableAt(input.Variable)), m_field(pipeline.KeypadFieldOf(input.Variable)),
          m_typed(input.Typed), m_text(input.Typed)
    {
        m_valueKind = m_variable->GetValueKind();
        // Only RecordingType 1 and 2 go through the keypad syntax. Any other type is checked as
        // keyed text.
        m_keypad = m_variable->RecordingType == 1 || m_variable->RecordingType == 2;
    }

    TAcceptanceResult Run();

private:
    bool TypedText();
    bool CompleteList();
    bool CompleteDateTime();
    bool Syntax();
    bool KeypadSyntax();
    bool AllowedValuesAndCodes();
    bool Rules();
    void SetRowText(const QString &text)
    {
        if (m_input.Row)
            m_input.Row->Text = text;
    }
    // Stop always returns false, so each step can end with "return Refuse(...)" and Run's chain of
    // && stops at that step.
    bool Stop(TAcceptanceOutcome outcome, TRefusal reason, const QString &editorText)
    {
        m_result.Outcome = outcome;
        m_result.Reason = reason;
        m_result.EditorText = editorText;
        return false;
    }
    bool Refuse(TRefusal reason, const QString &editorText)
    {
        return Stop(TAcceptanceOutcome::Refused, reason, editorText);
    }
    // An action that leaves the row is stopped by a value waiting for its next part: it says so.
    bool WaitForMore(const QString &editorText)
    {
        if (m_input.Leaving)
            InfoBox(m_result.Message,
                    Translate(QStringLiteral("El valor \"%1\" de la variable %2 no está completo"))
                        .arg(editorText, m_pipeline.QuotedName(m_input.Variable)),
                    EntryCaption());
        return Stop(TAcceptanceOutcome::WaitsForMore, TRefusal::None, editorText);
    }
    // The number goes to the reporter or the beep. The value is then refused as an internal error,
    // with editorText left in the editor.
    bool Failed(int number, const QString &editorText)
    {
        m_pipeline.ReportInternalError(number);
        return Refuse(TRefusal::InternalError, editorText);
    }
    // "La entrada de datos ... es incorrecta".
    bool WrongSyntax(const QString &text, const QString &caption, const QString &editorText)
    {
        // BlankAfterNameInMessages puts a blank before the name's closing quote. The box title is
        // whatever caption the caller passes, because keypad and multiple values differ.
        ErrorBox(m_result.Message,
                 Translate(QStringLiteral("La entrada de datos \"")) + text +
                     Translate(QStringLiteral("\" de la variable\n")) +
                     m_pipeline.QuotedName(m_input.Variable, m_rules.BlankAfterNameInMessages) +
                     Translate(QStringLiteral(" de tipo ")) +
                     m_pipeline.KindName(m_input.Variable) +
                     Translate(QStringLiteral(" es incorrecta")),
                 caption);
        return Refuse(TRefusal::Syntax, editorText);
    }
    // Turns a code text back into what the keypad shows, for the editor. The conversion's Ok flag
    // is ignored, so a failed conversion still yields its Text.
    QString Keys(const QString &code) const { return CodeToKeypad(m_field, code).Text; }

    TAcceptance &m_pipeline;
    const TAcceptanceRules &m_rules;
    const TAcceptanceInput &m_input;
    TVariable *m_variable;
    TKeypadField m_field;
    std::uint8_t m_valueKind = 0;
    bool m_keypad = false;
    const QString m_typed;
    QString m_text;
    // Set only when AllowedValuesAndCodes passes, so Rules' refusals show the completed value in
    // its keypad form.
    QString m_editor;
    // Set by CompleteDateTime and read by both syntax checks, so a date or time that cannot be
    // completed is refused as a syntax error rather than stopping earlier.
    bool m_dateTimeRefused = false;
    TAcceptanceResult m_result;
};

// A missing variable returns the default result with the typed text back in the editor, and no
// step runs. Each call builds a fresh TRun, so no state carries from one value to the next.
TAcceptanceResult TAcceptance::Accept(const TAcceptanceInput &input)
{
    if (!VariableAt(input.Variable)) {
        TAcceptanceResult refused;
        refused.EditorText = input.Typed;
        return refused;
    }
    return TRun(*this, input).Run();
}

// The order matters. Completion must finish before the syntax is judged, and the codes and the
// comparison put the final value into the row and the study before the controls and jumps evaluate
// the record.
TAcceptanceResult TAcceptance::TRun::Run()
{
    if (!TypedText() || !CompleteList() || !CompleteDateTime() || !Syntax())
        return m_result;
    // Set before the code-page, code and rule checks, so a value refused later still reports that
    // its syntax passed.
    m_result.SyntaxPassed = true;
    // What the study file cannot hold is never taken (the editors refuse it as it is typed).
    const QString codePage = StudyFileRefusalText(m_text);
    if (!codePage.isEmpty()) {
        ErrorBox(m_result.Message, codePage, EntryCaption());
        Refuse(TRefusal::CodePage, m_typed);
        return m_result;
    }
    if (!AllowedValuesAndCodes() || !Rules())
        return m_result;
    m_result.Outcome = TAcceptanceOutcome::Accepted;
    m_result.Value = m_text;
    m_result.EditorText = m_editor;
    return m_result;
}

// The text as typed, its enter value, and (entry) the row's code text.
bool TAcceptance::TRun::TypedText()
{
    // Only trailing blanks go: "5 " becomes "5", while " 5" keeps its blank.
    if (m_rules.TrimTypedValue)
        TrimRightInPlace(m_text);
    // Verification stops here: no '*' is removed, no enter value is taken and no row text is
    // written.
    if (!m_rules.EntryEnterValue)
        return true;
    // "*5" is taken as "5". A lone "*" becomes empty and then takes the enter value.
    if (m_text.startsWith(QLatin1Char('*')))
        m_text.remove(0, 1);
    // Only a TVariableFisica has an enter value; any other variable keeps the empty text.
    if (m_text.isEmpty())
        if (auto *stored = dynamic_cast<TVariableFisica *>(m_variable))
            m_text = stored->GetEnterValue();
    if (!m_input.Row)
        return true;
    const TKeypadResult code = KeypadToCode(m_field, m_text);
    // The row receives the code form when the keypad conversion succeeds, else the raw text. The
    // row is written before a failed conversion is refused, so it still shows what was typed.
    QString rowText = code.Ok ? code.Text : m_text;
    // A list is kept as typed: the separator the completion shows after its last item is no part
    // of it.
    const QString separator = TMisc::GetListSeparator();
    if (m_valueKind == VarKind::Multiple && !separator.isEmpty() && rowText.endsWith(separator))
        rowText.chop(separator.size());
    SetRowText(rowText);
    if (!code.Ok)
        return WrongSyntax(m_typed, EntryCaption(), m_typed);
    return true;
}

// A multiple response is completed item by item.
bool TAcceptance::TRun::CompleteList()
{
    // An empty text, "&" and (unless RecordingType is 2) "+" are passed on unchanged for the later
    // steps to judge.
    if (m_valueKind != VarKind::Multiple || m_text.isEmpty() || m_text == QLatin1String("&") ||
        (m_variable->RecordingType != 2 && m_text == QLatin1String("+")))
        return true;
    const bool calcCentre = CalcCentreMode;
    // With NormaliseListsInCalcCentre the list is normalised unless the calc centre is on and the
    // variable is not of RecordingType 0. Without it, the list is normalised only outside the calc
    // centre.
    const bool normalise = m_rules.NormaliseListsInCalcCentre
                               ? !(calcCentre && m_variable->RecordingType != 0)
                               : !calcCentre;
    const QString separator = TMisc::GetListSeparator();
    // Leaving the row ends the list as a second Enter would.
    if (!CompleteMultipleResponse(m_text, separator, normalise) &&
        (!m_input.Leaving || !CompleteMultipleResponse(m_text, separator, normalise)))
        return WaitForMore(m_text);
    // Plain shorthand with RecordingType 0 turns the completed list into its code form here. A
    // failure reports 24 without marking the value refused, and the syntax box then gives the
    // reason.
    if (m_rules.PlainShorthand && m_variable->RecordingType == 0) {
        const TKeypadResult shorthand = KeypadToCode(m_field, m_text);
        if (!shorthand.Ok) {
            m_pipeline.ReportInternalError(24, false); // the syntax message says why
            return WrongSyntax(m_typed, EntryCaption(), m_typed);
        }
        m_text = shorthand.Text;
    }
    return true;
}

// Dates and times are completed, or wait for their next part; then an empty text takes the
// study's enter value (verification).
bool TAcceptance::TRun::CompleteDateTime()
{
    // A refused completion does not stop here. Syntax or KeypadSyntax reports it as wrong syntax,
    // with the right caption and editor text.
    switch (CompleteKeyedDateTime(m_text, m_valueKind, m_rules.DateTimeKeying)) {
    case TDateTimeCompletion::Whole: break;
    case TDateTimeCompletion::WaitsForNextPart:
        // Only leaving the row can finish an hours-and-minutes time, by CompleteSeconds: "10:30:"
        // is accepted as "10:30:00". Every other incomplete date or time waits for its next part.
        if (!m_input.Leaving || !CompleteSeconds(m_text))
            return WaitForMore(m_text);
        break;
    case TDateTimeCompletion::Refused: m_dateTimeRefused = true; break;
    }
    // A date or time refused above stays empty instead of taking the study's IntGra value.
    if (!m_rules.EntryEnterValue && m_text.isEmpty() && !m_dateTimeRefused)
        m_text = CurrentStudy()->Properties().IntGra;
    return true;
}

// The syntax of the value, in code form.
bool TAcceptance::TRun::Syntax()
{
    // Any standard exception thrown by the checks refuses the value as internal error 12, with the
    // typed text back in the editor.
    try {
        if (m_keypad)
            return KeypadSyntax();
        if (m_dateTimeRefused || !IsValidKeyedText(m_text, m_variable)) {
            // A time after a date that is not whole is refused as a text of the wrong syntax.
            const QString shown =
                m_dateTimeRefused && !m_rules.EntryEnterValue ? m_typed : Keys(m_text);
            return WrongSyntax(m_text, EntryCaption(), shown);
        }
        return true;
    } catch (const std::exception &) {
        return Failed(12, m_typed);
    }
}

bool TAcceptance::TRun::KeypadSyntax()
{
    // The syntax check and the conversion both run, and either failing refuses. A date or time
    // refused earlier is refused here too, even when both pass.
    const bool syntaxOk = KeypadSyntaxOk(m_field, m_text);
    const TKeypadResult code = KeypadToCode(m_field, m_text);
    const bool multiple = m_valueKind == VarKind::Multiple;
    // A multiple response always uses the entry caption. Other keypad values take the rules'
    // keypad caption.
    const QString caption = multiple ? EntryCaption() : m_rules.KeypadSyntaxCaption;
    if (!code.Ok || !syntaxOk || m_dateTimeRefused)
        return WrongSyntax(m_typed, caption, m_typed);
    m_text = code.Text;
    // Only a multiple response under KeepDefinedCodes (never in verification) is filtered to the
    // codes its variable defines.
    if (!multiple || !m_rules.KeepDefinedCodes)
        return true;
    const auto *list = dynamic_cast<const TVariableMultiple *>(m_variable);
    const QString kept = list ? list->KeepDefinedCodes(m_text) : m_text;
    // When filtering drops a code, the value is refused and the editor keeps only the defined
    // codes. The user sees which codes remain and can enter again.
    if (kept != m_text)
        return WrongSyntax(m_text, caption, Keys(kept));
    return true;
}

// Allowed values, the code text as the keypad gives it back, undefined codes and times in full.
bool TAcceptance::TRun::AllowedValuesAndCodes()
{
    // Undefined codes are checked for RecordingType 0 always, and for the keypad types only when
    // UndefinedCodesEveryMode is set.
    const bool checkCodes = m_rules.UndefinedCodesEveryMode || m_variable->RecordingType == 0;
    try {
        if (m_rules.CheckAllowedValues) {
            if (!m_pipeline.Valores(m_input.Variable, m_text, m_result.Message))
                return Refuse(TRefusal::AllowedValues, Keys(m_text));
            // Sorted, each code once.
            const QString keys = Keys(m_text);
            // Converting to keys and back brings the code text into the keypad's own spelling
            // before the undefined codes are checked.
            m_text = KeypadToCode(m_field, keys).Text;
        }
        // A code the user accepts or adds returns true, so only a refused code stops here.
        if (checkCodes &&
            !m_pipeline.CheckUndefinedCodes(m_input.Variable, m_text, m_result.Message))
            return Refuse(TRefusal::UndefinedCode, Keys(m_text));
    } catch (const std::exception &) {
        // Exceptions from both checks refuse the value as internal error 13, with the editor
        // showing the keypad form.
        return Failed(13, Keys(m_text));
    }
    // Only a real time is normalised; an empty text or a special sign is left as it is.
    if (m_valueKind == VarKind::Hora && !IsEmptyOrSign(m_text))
        NormalizeTimeText(m_text);
    // The completed value is in the row before the rules read it.
    SetRowText(m_text);
    // The comparison may replace m_text by the stored spelling. m_editor is built afterwards, so
    // the editor shows the value the study keeps.
    if (m_rules.CompareWithStored)
        m_pipeline.CompareWithStored(m_input, m_text);
    m_editor = Keys(m_text);
    return true;
}

// Controls, jumps, the required mark and the filters of the target.
bool TAcceptance::TRun::Rules()
{
    // SkipControls skips the controls only. ControlsPassed is still set and the jumps still run.
    if (!m_input.SkipControls) {
        bool passed = false;
        try {
            passed = m_pipeline.CheckControls(m_input.Variable, m_result.Message);
        } catch (const std::exception &) {
            return Failed(14, m_editor);
        }
        if (!passed)
            return Refuse(TRefusal::Control, m_editor);
    }
    m_result.ControlsPassed = true;
    int target = -1;
    try {
        target = m_pipeline.EvaluateJumps(m_input.Variable, m_result.EndMessage, m_result.Message);
        // EvaluateJumps returns -1 after it has shown its own box, so only the refusal remains to
        // record.
        if (target < 0)
            return Refuse(TRefusal::Jump, m_editor);
        if (m_rules.CheckRequired &&
            m_pipeline.RequiredValueMissing(m_input.Variable, m_text, m_result.Message))
            return Refuse(TRefusal::Required, m_editor);
    } catch (const std::exception &) {
        return Failed(15, m_editor);
    }
    // Filters run only for a target inside the record. The filters read are those of the target
    // variable, passed the current variable as the point they must jump beyond.
    if (m_rules.FiltersOfTarget && target < m_pipeline.m_variableCount) {
        const int filtered = m_pipeline.FilterTarget(target, m_input.Variable);
        // A negative answer means no filter moved the target, so the jump's target stands.
        if (filtered >= 0)
            target = filtered;
    }
    m_result.Target = target;
    return true;
}

// ---- the steps that read the study's rules ------------------------------------------------------

bool TAcceptance::Valores(int variable, const QString &text, TAcceptanceMessage &message)
{
    // A variable without allowed values, or an empty text or special sign, passes with no scan.
    const TVariable *v = VariableAt(variable);
    if (!v || v->GetValuesText().isEmpty() || IsEmptyOrSign(text))
        return true;
    const std::uint8_t kind = v->GetValueKind();
    const QString &values = v->GetValuesText();
    int pos = 1;
    int count = MaxRanges;
    bool read = true;
    bool inside = false;
    // Text values are compared in Cp1252 order with both ends included: a range from "A" to "C"
    // holds "B" and "C" but not "D".
    if (kind == VarKind::Alfanumerica) {
        std::vector<TStringRange> ranges;
        read = TEvaluador::ScanStringRangeList(values, pos, count, ranges);
        for (const TStringRange &range : ranges)
            inside = inside || (vexaldrin::CompareCp1252(range.Low, text) <= 0 &&
                                vexaldrin::CompareCp1252(text, range.High) <= 0);
    } else if (kind >= VarKind::CatNom && kind <= VarKind::Hora) {
        std::vector<TValueRange> ranges;
        if (kind == VarKind::Fecha)
            read = TEvaluador::ScanDateRangeList(values, pos, count, ranges);
        else if (kind == VarKind::Hora)
            read = TEvaluador::ScanTimeRangeList(values, pos, count, ranges);
        else
            read = TEvaluador::ScanRealRangeList(values, pos, count, ranges);
        // Both ends of each range are included, and any one range holding the value is enough.
        auto inRange = [&ranges](double value) {
            for (const TValueRange &range : ranges)
                if (range.Low <= value && value <= range.High)
                    return true;
            return false;
        };
        if (read) {
            double value = 0;
            int integer = 0;
            vexaldrin::TDateTime when = 0;
            switch (kind) {
            case VarKind::CatNom:
            case VarKind::NumOrd:
                // The text must parse as an integer, so "2.5" is outside every range of a CatNom
                // or NumOrd variable.
                inside = vexaldrin::TryStrToInt(text, integer) && inRange(integer);
                break;
            case VarKind::NumMet:
                inside = vexaldrin::TryStrToFloat(text, value) && inRange(value);
                break;
            case VarKind::Fecha:
                inside = vexaldrin::TryStrToDate(text, when) && inRange(when);
                break;
            case VarKind::Hora:
                inside = vexaldrin::TryStrToTime(text, when) && inRange(when);
                break;
            case VarKind::Multiple: {
                int listPos = 1;
                int listCount = MaxRanges;
                std::vector<double> numbers;
                // Every item of the list must fall in some range. A list that does not scan as
                // integers is outside.
                inside = TEvaluador::ScanIntegerList(text, listPos, listCount, numbers);
                for (double number : numbers)
                    inside = inside && inRange(number);
                break;
            }
            // Any other kind inside this span of kinds counts as allowed once its values text has
            // been read.
            default: inside = true; break;
            }
        }
    } else {
        // Kinds outside both branches are never checked against allowed values.
        return true;
    }
    // An allowed-values text that does not scan refuses every value of the variable. The box names
    // the variable, not the value.
    if (!read) {
        ErrorBox(message,
                 Translate(QStringLiteral("Valores de la variable ")) + v->GetName() +
                     Translate(QStringLiteral(" incorrectos")),
                 m_rules.FormCaption);
        return false;
    }
    // Outside the allowed ranges is refused only for NumMet and NumOrd. Other kinds pass here even
    // when no range holds the value.
    if (inside || (kind != VarKind::NumMet && kind != VarKind::NumOrd))
        return true;
    if (m_rules.AllowedValuesBeep)
        m_services.MessageBeep();
    InfoBox(message, Translate(QStringLiteral("Valor no permitido")),
            Translate(QStringLiteral("Aviso")));
    return false;
}

bool TAcceptance::CheckUndefinedCodes(int variable, const QString &text,
                                      TAcceptanceMessage &message)
{
    TVariable *v = VariableAt(variable);
    // No value means every code in the text is defined. Otherwise it holds the undefined codes
    // that are quoted in the messages and added.
    const std::optional<QString> lacking =
        UndefinedCodeValues(*v, text, m_rules.SpecialCodeTextsDefined);
    if (!lacking)
        return true;
    const QString &undefined = *lacking;
    // Mode 0 refuses the code. Mode 1 accepts it without adding it. Any other mode asks and then
    // adds. The dialog path also asks in mode 1 but adds only in mode 2.
    const int mode = UndefinedCodeMode(v);
    const QString kind = Translate(QStringLiteral(" de tipo ")) + KindName(variable);
    const bool categorical = v->GetValueKind() == VarKind::CatNom;
    // A categorical variable always takes the undefined values as one code. Otherwise the rules'
    // OneCodeForUndefinedValues decides.
    const bool oneCode = m_rules.OneCodeForUndefinedValues || categorical;
    if (m_rules.UndefinedCodeDialog) {
        if (mode == 0) {
            const QString text =
                categorical
                    ? Translate(QStringLiteral("El código \"")) + undefined +
                          Translate(QStringLiteral("\" de la variable\n")) + QuotedName(variable) +
                          kind + Translate(QStringLiteral(" no está definido"))
                    : Translate(QStringLiteral("El(los) código(s)  \"")) + undefined +
                          Translate(QStringLiteral("\" de la variable\n")) + QuotedName(variable) +
                          kind + Translate(QStringLiteral(" no está(n) definido(s)"));
            ErrorBox(message, text, m_rules.UndefinedCodeCaption);
            return false;
        }
        if (!m_services.AskUndefinedCode(mode, QLatin1Char('"') + undefined + QLatin1Char('"'),
                                         QuotedName(variable), KindName(variable)))
            return false;
        if (mode == 2)
            AddUndefinedCodes(variable, undefined, oneCode);
        return true;
    }
    // Message boxes; a multiple response is quoted whole.
    const QString head = Translate(QStringLiteral("El código \"")) +
                         (categorical ? undefined : text) +
                         Translate(QStringLiteral("\" de la variable\n"));
    if (mode == 0) {
        ErrorBox(message,
                 head + QuotedName(variable, categorical) + kind +
                     Translate(QStringLiteral(" no está definido")),
                 EntryCaption());
        return false;
    }
    if (mode == 1) {
        InfoBox(
            message,
            head + (categorical ? QStringLiteral(" ") : QString()) + QuotedName(variable) + kind +
                QLatin1Char('\r') +
                Translate(QStringLiteral("será aceptado pero no añadido a la lista de códigos.")),
            EntryCaption());
        return true;
    }
    // Verification's rules put the focus on yes. Otherwise the rules' default leaves the focus on
    // no. A no refuses the value and nothing is added.
    if (!Ask(head + QuotedName(variable) + kind + QLatin1Char('\r') +
                 Translate(QStringLiteral("no está definido. ¿ Desea aceptar y añadirlo ?")),
             EntryCaption(), m_rules.AddCodesYesFocused))
        return false;
    AddUndefinedCodes(variable, undefined, oneCode);
    return true;
}

void TAcceptance::CompareWithStored(const TAcceptanceInput &input, QString &text)
{
    const int variable = input.Variable;
    const TVariable *v = VariableAt(variable);
    const std::uint8_t valueKind = v->GetValueKind();
    // Page verification compares integer lists in one spelling, sorted, each number once,
    // whatever the kind: 01 keyed for a stored 1 is the same value. A text keeps its characters
    // as typed: 007 is another text than 7.
    if (m_rules.CompareValues && valueKind != VarKind::Alfanumerica)
        RebuildIntegerList(text);
    const QString stored = StoredComparisonText(input.Record, variable);
    // A number, date or time written otherwise is the same value and keeps its stored spelling.
    if (m_rules.CompareValues &&
        (SameNumber(valueKind, text, stored) || SameMoment(v, text, stored)))
        text = stored;
    // An equal value writes nothing and leaves the study's modified mark alone.
    if (text == stored)
        return;
    // When the differences object answers to keep the recorded value, the stored text replaces the
    // typed one. Nothing is written and the editor shows the stored value.
    if (m_differences &&
        m_differences->KeepRecorded(v->GetName(), KindName(variable), stored, text)) {
        text = stored;
        return;
    }
    SetStudyModified(true);
    // The error count goes up in the same record. A cell that is empty or no number restarts at 1,
    // and "2" becomes "3".
    if (m_rules.CountErrors && input.ErrorCountVariable >= 0) {
        bool ok = false;
        const int count = StudyCellText(input.Record, input.ErrorCountVariable).toInt(&ok);
        StudySetCellText(input.Record, input.ErrorCountVariable,
                         QString::number(ok ? count + 1 : 1));
    }
    // The typed value replaces the stored one only after the error count is written.
    StudySetCellText(input.Record, variable, text);
}

bool TAcceptance::CheckControls(int variable, TAcceptanceMessage &message)
{
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    // A variable without controls, or one that is no TVariableFisica, passes.
    if (!stored || !stored->Controls())
        return true;
    const QString name = QuotedName(variable);
    const QString errorCaption =
        m_rules.RuleErrorCaption.isEmpty() ? ControlsCaption() : m_rules.RuleErrorCaption;
    // Controls run in order and the first one whose condition holds decides. Its answer ends the
    // check, and later controls never run.
    for (int i = 0; i < stored->Controls()->Count(); ++i) {
        const TControl *control = stored->Controls()->GetItem(i);
        bool holds = false;
        bool evaluated = false;
        try {
            evaluated = CheckStoredCondition(control->Bytes(), holds);
        } catch (const std::exception &) {
            // A failure never lets the value through.
            ReportInternalError(19);
            return false;
        }
        // A condition that cannot be evaluated refuses the value, with the control's number and
        // the variable's name in the box.
        if (!evaluated) {
            ErrorBox(message, WrongControlText(i, *control, name), errorCaption);
            return false;
        }
        if (!holds)
            continue;
        const QString header = ControlHoldsText(i, *control, name);
        // ControlsAlwaysAsk turns every control that holds into a question with yes focused: yes
        // lets the value through whatever kind the control is.
        if (m_rules.ControlsAlwaysAsk)
            return Ask(header + QLatin1Char('\n') + ContinueQuestion(), m_rules.FormCaption, true);
        if (m_rules.ControlBeepAndHeader)
            m_services.MessageBeep();
        const QString &said = control->Message();
        // The control's own message stands alone only without the beep and header. With them, or
        // with an empty message, the header that names the control comes first.
        const bool alone = !m_rules.ControlBeepAndHeader && !said.isEmpty();
        // A warning asks with no focused, so only an explicit yes continues.
        if (control->IsWarning != 0)
            return Ask(alone ? said + QLatin1Char('\n') + ContinueQuestion()
                             : header + QLatin1Char('\n') +
                                   (said.isEmpty() ? QString() : said + QLatin1Char('\n')) +
                                   ContinueQuestion(),
                       ControlsCaption(), false);
        // Any other control that holds blocks the value after an information box.
        InfoBox(message,
                alone ? said
                      : header + QLatin1Char('\n') +
                            Translate(QStringLiteral("No se puede continuar")) +
                            (said.isEmpty() ? QString() : QLatin1Char('\n') + said),
                ControlsCaption());
        return false;
    }
    return true;
}

// Stops at the first variable from this index on that has a row, or at the variable count. Without
// a row test, or for a negative index, the index comes back unchanged.
int TAcceptance::NextVariableWithRow(int variable) const
{
    int next = variable;
    while (next >= 0 && next < m_variableCount && m_hasRow && !m_hasRow(next))
        ++next;
    return next;
}

// "?" means the next variable. "$" means the first later variable whose RecordingBlock differs
// from this one's, else the end of the record. Any other target is a variable name, returned as
// the study finds it without skipping unkeyed variables.
int TAcceptance::ResolveTarget(int variable, const QString &target, bool *ranPast) const
{
    const int count = m_variableCount;
    if (ranPast)
        *ranPast = false;
    int resolved;
    if (target == QLatin1String("?")) {
        resolved = variable + 1;
    } else if (target == QLatin1String("$")) {
        const TVariable *own = VariableAt(variable);
        // With variables 4 to 6 in one block and 7 in another, "$" from 4 resolves to 7. If the
        // block runs to the last variable it resolves to the count.
        resolved = count;
        for (int next = variable + 1; own && next < count; ++next) {
            if (VariableAt(next)->RecordingBlock != own->RecordingBlock) {
                resolved = next;
                break;
            }
        }
    } else {
        return StudyIndexOfVariable(target);
    }
    // A target already at or past the end is returned as it is, and ranPast stays false.
    if (resolved >= count)
        return resolved;
    // A next variable that nobody keys (computed or filled by the system) means the next one
    // that is keyed, or the end of the record.
    const int keyed = NextVariableWithRow(resolved);
    if (ranPast)
        *ranPast = keyed >= count;
    return keyed;
}

int TAcceptance::EvaluateJumps(int variable, QString &endMessage, TAcceptanceMessage &message)
{
    endMessage.clear();
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    const int count = m_variableCount;
    const QString name = QuotedName(variable);
    const QString caption = m_rules.RuleErrorCaption.isEmpty()
                                ? Translate(QStringLiteral("Saltos de variable"))
                                : m_rules.RuleErrorCaption;
    // Jumps are tried in order. The first one that holds decides the next variable; earlier jumps
    // are only validated and evaluated.
    for (int i = 0; stored && stored->Jumps() && i < stored->Jumps()->Count(); ++i) {
        const TSalto *jump = stored->Jumps()->GetItem(i);
        const QString &t = jump->Target();
        int target = count;
        // An empty target, or "?" from the last variable, means the end of the record and needs no
        // check.
        if (!t.isEmpty() && !(t == QLatin1String("?") && variable == count - 1)) {
            bool ranPast = false;
            target = ResolveTarget(variable, t, &ranPast);
            const std::uint8_t kind = target >= 0 && target < count ? ValueKindOf(target) : 0;
            const bool computed = kind == VarKind::ExpAri || kind == VarKind::Virtual;
            const bool relative = t == QLatin1String("?") || t == QLatin1String("$");
            const bool strict = m_rules.StrictJumpTargets;
            // Without strict targets only a backward jump, or a named target past the end, is
            // refused. Strict targets also refuse a relative target past the end and a computed
            // target. A relative jump that ran past unkeyed variables to the end is never refused.
            if (!ranPast && (target < variable || (target >= count && (strict || !relative)) ||
                             (strict && computed))) {
                ErrorBox(message, WrongJumpTargetText(i, name), caption);
                return -1;
            }
        }
        bool holds = false;
        bool evaluated = false;
        try {
            evaluated = CheckStoredCondition(jump->Bytes(), holds);
        } catch (const std::exception &) {
            // A failure never lets the value through.
            ReportInternalError(20);
            return -1;
        }
        if (!evaluated) {
            ErrorBox(message, WrongJumpText(i, *jump, name), caption);
            return -1;
        }
        // A jump to the end of the record hands its message to the caller through endMessage.
        if (target >= count)
            endMessage = jump->Message();
        if (holds)
            return std::min(target, count);
    }
    // When no jump holds, NextKeyedVariable chooses the next variable, following
    // NextVariableBelowNine.
    return NextKeyedVariable(variable, count, m_rules.NextVariableBelowNine, ValueKindOf);
}

bool TAcceptance::RequiredValueMissing(int variable, const QString &text,
                                       TAcceptanceMessage &message)
{
    const TVariable *v = VariableAt(variable);
    // Only a variable whose CarriedFlag2 is 1 can lack a required value; the message names it as
    // marked Imprescindible.
    if (!v || v->CarriedFlag2 != 1)
        return false;
    // Only the empty text and the special answers are missing: any value the codes hold (a
    // list, a coded range, a keypad code) is there.
    bool missing = false;
    // Only variables with codes, or of a NumMet or NumOrd kind, are checked. Any other variable
    // never counts as missing.
    if (v->CodeCount() > 0 || v->GetValueKind() == VarKind::NumMet ||
        v->GetValueKind() == VarKind::NumOrd)
        missing = IsEmptyOrSign(text);
    if (!missing)
        return false;
    ErrorBox(message,
             Translate(QStringLiteral("La variable %1 ha sido marcada como Imprescindible por lo "
                                      "que debe ser grabada"))
                 .arg(v->GetName()),
             m_rules.FormCaption);
    return true;
}

int TAcceptance::FilterTarget(int variable, int after)
{
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    if (!stored || !stored->Filters())
        return -1;
    // Filters run in order, and a condition that fails or throws counts as not holding, with no
    // message.
    for (int i = 0; i < stored->Filters()->Count(); ++i) {
        const TSalto *filter = stored->Filters()->GetItem(i);
        bool holds = false;
        try {
            if (!CheckStoredCondition(filter->Bytes(), holds))
                holds = false;
        } catch (const std::exception &) {
            holds = false;
        }
        if (!holds)
            continue;
        const QString &target = filter->Target();
        // A holding filter with no target ends the interview after its box, returning the variable
        // count as the end of the record.
        if (target.isEmpty()) {
            ShowInfoBox(FilterEndsInterviewText(*filter),
                        Translate(QStringLiteral("Final entrevista")));
            return m_variableCount;
        }
        const int resolved = ResolveTarget(variable, target);
        // A holding filter moves the target only beyond after. A target at or before it lets the
        // next filter try.
        if (resolved >= 0 && resolved > after)
            return std::min(resolved, m_variableCount);
    }
    // -1 tells Rules that no filter applied, so the jump's target stands.
    return -1;
}
