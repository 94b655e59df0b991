// TVerificationSession, the double-entry verification engine: opening, loading and storing
// records, comparing keyed and stored values, locating records.

#include "app/entry/VerificationSession.h"
#include "app/entry/RuleChecks.h"

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/study/Propietats.h"
#include "model/rules/Salto.h"
#include "model/support/StrUtils.h"
#include "model/study/StudyDefinitions.h"
#include "model/rules/ValueText.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "platform/Conversions.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <exception>
#include <set>

using vexaldrin::Translate;

namespace {

const QString Filtered = QStringLiteral("-");

// The captions and texts of the boxes, translated each time they are shown.
QString EntryCaption()
{
    return Translate(QStringLiteral("Introducir datos"));
}

QString ControlsCaption()
{
    return Translate(QStringLiteral("Controles de variable"));
}

QString EndCaption()
{
    return Translate(QStringLiteral("Final entrevista"));
}

QString ContinueQuestion()
{
    return Translate(QStringLiteral("¿ Desea continuar ?"));
}

// A list of integers rebuilt sorted, each number once, joined with the list separator; false
// (text untouched) when a part is no integer. An empty last part is skipped.
bool RebuildIntegerList(QString &text)
{
    const QString separator = TMisc::GetListSeparator();
    QStringList parts = text.split(separator);
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.isEmpty())
        return false;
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
    if (IsEmptyOrSign(a) || IsEmptyOrSign(b))
        return false;
    double x = 0;
    double y = 0;
    return vexaldrin::TryStrToFloat(a, x) && vexaldrin::TryStrToFloat(b, y) && x == y;
}

// Two texts of a date, time or date-and-time variable that are the same moment, neither a
// special sign: each read as the variable reads a value it stores (1/2/20 is 01/02/2020).
bool SameMoment(const TVariable *variable, const QString &a, const QString &b)
{
    const auto *moments = dynamic_cast<const TVariableTiempo *>(variable);
    if (!moments || IsEmptyOrSign(a) || IsEmptyOrSign(b))
        return false;
    double x = 0;
    double y = 0;
    return moments->ValueOfText(a, x) && moments->ValueOfText(b, y) && x == y;
}

} // namespace

TVerificationSession::TVerificationSession(const TVerificationPolicy &policy,
                                           TEntryServices &services,
                                           TVerificationDifferences &differences)
    : m_policy(policy), m_services(services), m_differences(differences)
{
}

TVerificationSession::~TVerificationSession() = default;

// ---- rows and variables ------------------------------------------------------------------------

TVariable *TVerificationSession::VariableAt(int variable) const
{
    return CurrentStudy()->VariableAt(variable);
}

bool TVerificationSession::IsChosen(int variable) const
{
    if (!m_policy.ChosenOnly)
        return variable >= 0 && variable < m_variableCount;
    return variable >= 0 && std::size_t(variable) < m_chosen.size() && m_chosen[std::size_t(variable)];
}

int TVerificationSession::CurrentVariable() const
{
    if (m_currentRow < 0 || m_currentRow >= int(m_rows.size()))
        return -1;
    return m_rows[std::size_t(m_currentRow)].Variable;
}

int TVerificationSession::NextRowAfter(int row) const
{
    for (int i = std::max(row + 1, 0); i < int(m_rows.size()); ++i)
        if (IsChosen(m_rows[std::size_t(i)].Variable))
            return i;
    return -1;
}

int TVerificationSession::PreviousRowBefore(int row) const
{
    for (int i = std::min(row, int(m_rows.size())) - 1; i >= 0; --i)
        if (IsChosen(m_rows[std::size_t(i)].Variable))
            return i;
    return -1;
}

int TVerificationSession::FirstRow() const
{
    return NextRowAfter(-1);
}

int TVerificationSession::RowOfVariableAtLeast(int variable, int afterRow) const
{
    for (int row = NextRowAfter(afterRow); row >= 0; row = NextRowAfter(row))
        if (m_rows[std::size_t(row)].Variable >= variable)
            return row;
    return -1;
}

QString TVerificationSession::RowText(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    return m_rows[std::size_t(row)].Text;
}

QString TVerificationSession::StoredText(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[std::size_t(row)].Variable < 0)
        return QString();
    return StudyCellText(StudyCurrentRecord(), m_rows[std::size_t(row)].Variable);
}

QString TVerificationSession::RecordNumberText() const
{
    return QStringLiteral("%1/%2").arg(StudyCurrentRecord() + 1).arg(StudyRecordCount());
}

QString TVerificationSession::StoredValueText(int record, int variable) const
{
    const QString shown = StudyCellText(record, variable);
    const auto *dated = dynamic_cast<const TVariableDouble *>(VariableAt(variable));
    if (!dated || dated->GetValueKind() != VarKind::FechaHora || IsEmptyOrSign(shown))
        return shown;
    // A date and time shows its date alone, which no keyed date and time would match.
    return vexaldrin::DateTimeToStr(dated->GetValue(record));
}

void TVerificationSession::SetRowText(int row, const QString &text, bool verified, bool accepted)
{
    TVerificationRow &line = m_rows[std::size_t(row)];
    line.Text = text;
    line.Verified = verified;
    line.Accepted = accepted;
    m_changedRows.push_back(row);
}

std::vector<int> TVerificationSession::TakeChangedRows()
{
    std::vector<int> rows;
    rows.swap(m_changedRows);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString TVerificationSession::QuotedName(int variable) const
{
    const TVariable *v = VariableAt(variable);
    return QLatin1Char('"') + (v ? v->GetName() : QString()) + QLatin1Char('"');
}

QString TVerificationSession::KindName(int variable) const
{
    const TVariable *v = VariableAt(variable);
    return StudyVariableKindName(v ? v->GetValueKind() : VarKind::Undefined);
}

TKeypadField TVerificationSession::KeypadFieldOf(int variable) const
{
    TKeypadField field;
    const TVariable *v = VariableAt(variable);
    field.CalcCentre = CalcCentreMode;
    if (v) {
        field.ValueKind = v->GetValueKind();
        field.Mode = std::uint8_t(v->RecordingType);
        field.Variable = v;
    }
    return field; // no "#" and "/" shorthand in verification
}

void TVerificationSession::SetEditor(const QString &text, bool selectAll)
{
    m_editor.Text = text;
    m_editor.Caret = int(text.size());
    m_editor.SelectionStart = selectAll ? 0 : int(text.size());
    m_editor.SelectionLength = selectAll ? int(text.size()) : 0;
    m_placedEditorText = text;
}

bool TVerificationSession::EditorHoldsTypedText() const
{
    return m_open && CurrentVariable() >= 0 && m_editor.Text != m_placedEditorText;
}

// ---- opening, loading and storing --------------------------------------------------------------

bool TVerificationSession::Open(const std::vector<bool> &chosen, int selectionVariable)
{
    Close(false);
    if (StudySelectedRecordCount() <= 0) {
        ShowInfoBox(Translate(QStringLiteral("No hay registros a validar")), kApplicationTitle);
        return false;
    }
    m_variableCount = StudyVariableCount();
    m_chosen = chosen;
    m_chosen.resize(std::size_t(m_variableCount), false);
    m_selectionVariable = selectionVariable;
    m_rows.clear();
    int page = m_variableCount > 0 && VariableAt(0)->PageBreak ? 1 : 2;
    for (int v = 0; v < m_variableCount; ++v) {
        const TVariable *variable = VariableAt(v);
        if (variable->GetKind() >= VarKind::Orden)
            continue;
        if (m_policy.SeparatorRows && variable->PageBreak)
            m_rows.push_back(
                {-1, false, false, Translate(QStringLiteral(" PÁGINA %1 ")).arg(page++)});
        m_rows.push_back({v, variable->Beep != 0, false, QString()});
    }
    // The counts go into a variable of their own, after every variable the session keys.
    m_errorCountVariable = -1;
    if (m_policy.CountErrors) {
        const QString name = CurrentStudy()->UniqueVariableName(QStringLiteral("Errores"));
        m_errorCountVariable = StudyAddVariable(name, VarKind::NumMet);
        if (TVariable *counter = VariableAt(m_errorCountVariable))
            counter->SetLabel(Translate(QStringLiteral("Número de errores en verificación")));
    }
    m_open = true;
    StudyFirstSelectedRecord();
    LoadRecord();
    return true;
}

void TVerificationSession::Close(bool store)
{
    if (!m_open)
        return;
    if (store)
        StoreRecord();
    m_open = false;
    m_rows.clear();
    m_changedRows.clear();
    m_currentRow = -1;
}

void TVerificationSession::LoadRecord()
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        TVerificationRow &line = m_rows[std::size_t(row)];
        if (line.Variable < 0)
            continue;
        const TVariable *v = VariableAt(line.Variable);
        SetRowText(row, v ? v->GetDefaultValue() : QString(), false);
    }
    m_currentRow = FirstRow();
    // The editor shows the loaded record's row even when the current row did not change.
    BeginRowEditing();
}

bool TVerificationSession::StoreRecord()
{
    if (!m_open)
        return false;
    const int record = StudyCurrentRecord();
    if (record < 0 || record >= StudyRecordCount())
        return false;
    for (const TVerificationRow &row : m_rows) {
        if (row.Variable < 0 || !row.Verified || row.Text.isEmpty())
            continue;
        try {
            // A value equal to the stored one is left as stored (no rounding, no remapping).
            if (row.Text != StoredValueText(record, row.Variable))
                StudySetCellText(record, row.Variable, row.Text);
        } catch (const std::exception &) {
            ShowErrorBox(Translate(QStringLiteral("El valor \"")) + row.Text +
                             Translate(QStringLiteral("\" de la variable ")) +
                             QuotedName(row.Variable) +
                             Translate(QStringLiteral(" no se ha podido guardar")),
                         m_policy.Caption);
        }
    }
    return true;
}

bool TVerificationSession::AcceptTypedTextAndStore()
{
    if (!m_open || m_accepting || !AcceptTypedText())
        return false;
    StoreRecord();
    return true;
}

void TVerificationSession::MoveToSelected(bool (*move)())
{
    if (!m_open || m_accepting || !AcceptTypedText())
        return;
    StoreRecord();
    move(); // at either end of the selection the record stays and is loaded afresh
    LoadRecord();
}

void TVerificationSession::FirstRecord() { MoveToSelected(&StudyFirstSelectedRecord); }
void TVerificationSession::PreviousRecord() { MoveToSelected(&StudyPriorSelectedRecord); }
void TVerificationSession::NextRecord() { MoveToSelected(&StudyNextSelectedRecord); }
void TVerificationSession::LastRecord() { MoveToSelected(&StudyLastSelectedRecord); }

bool TVerificationSession::LocateRecord(const QString &text)
{
    if (!m_open || m_selectionVariable < 0 || m_accepting || !AcceptTypedText())
        return false;
    StoreRecord();
    const int current = StudyCurrentRecord();
    // Walk the selection itself, so that every selected record can be found.
    bool more = StudyFirstSelectedRecord();
    while (more) {
        if (StudyCellText(StudyCurrentRecord(), m_selectionVariable) == text) {
            LoadRecord();
            return true;
        }
        more = StudyNextSelectedRecord();
    }
    SetStudyCurrentRecord(current);
    return false;
}

QString TVerificationSession::StepLocateText(const QString &text, int step)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return text;
    if (step < 0 && n != 0)
        return QString::number(n - 1);
    if (step > 0 && StudySelectedRecordCount() != n + 1)
        return QString::number(n + 1);
    return text;
}

// ---- rows, keys and typing ---------------------------------------------------------------------

void TVerificationSession::BeginRowEditing()
{
    if (m_currentRow < 0 || m_currentRow >= int(m_rows.size()))
        return;
    const int variable = CurrentVariable();
    if (variable < 0)
        return;
    m_editor.MaxLength = StudyEntryMaxLength(variable);
    const TKeypadResult shown =
        CodeToKeypad(KeypadFieldOf(variable), m_rows[std::size_t(m_currentRow)].Text);
    SetEditor(shown.Text, true);
    if (m_rows[std::size_t(m_currentRow)].Beep) {
        if (m_policy.ArrivalSoundFile)
            m_services.PlaySoundFile();
        else
            m_services.DefaultBeep();
    }
}

void TVerificationSession::SelectRow(int row)
{
    if (!m_open || row < 0 || row >= int(m_rows.size()))
        return;
    if (m_rows[std::size_t(row)].Variable < 0 || !IsChosen(m_rows[std::size_t(row)].Variable)) {
        // A separator: on in the direction of travel, back the other way at the end.
        const bool down = m_currentRow < row || row <= 0;
        int next = down ? NextRowAfter(row) : PreviousRowBefore(row);
        if (next < 0)
            next = down ? PreviousRowBefore(row) : NextRowAfter(row);
        if (next < 0)
            return;
        row = next;
    }
    m_currentRow = row;
    BeginRowEditing();
}

void TVerificationSession::SetEditorText(const QString &text)
{
    m_editor.Text = text;
    m_editor.Caret = int(text.size());
    m_editor.SelectionStart = int(text.size());
    m_editor.SelectionLength = 0;
}

bool TVerificationSession::KeyPressed(TEntryKey key)
{
    if (!m_open || m_accepting)
        return false;
    switch (key) {
    case TEntryKey::Enter:
        AcceptValue();
        return true;
    case TEntryKey::Down: {
        const int next = NextRowAfter(m_currentRow);
        if (next >= 0)
            SelectRow(next);
        return true;
    }
    case TEntryKey::Up: {
        const int previous = PreviousRowBefore(m_currentRow);
        if (previous >= 0)
            SelectRow(previous);
        return true;
    }
    case TEntryKey::AltDown: {
        const int variable = CurrentVariable();
        QString chosen;
        if (variable >= 0 && StudyCodeCount(variable) > 0 &&
            m_services.ChooseFromCodeList(variable, KeypadToCode(KeypadFieldOf(variable), m_editor.Text).Text,
                                          chosen))
            SetEditorText(CodeToKeypad(KeypadFieldOf(variable), chosen).Text);
        return true;
    }
    case TEntryKey::PageDown: NextRecord(); return true;
    case TEntryKey::PageUp: PreviousRecord(); return true;
    case TEntryKey::CtrlHome: FirstRecord(); return true;
    case TEntryKey::CtrlEnd: LastRecord(); return true;
    default: return false;
    }
}

TTypedCharacter TVerificationSession::CharacterTyped(QChar c)
{
    if (c == QLatin1Char('\r'))
        return TTypedCharacter::Consumed;
    const TVariable *v = VariableAt(CurrentVariable());
    if (c == QLatin1Char('.') && CalcCentreMode && v && v->RecordingType != 0 &&
        (v->GetValueKind() == VarKind::CatNom || v->GetValueKind() == VarKind::Multiple))
        return TTypedCharacter::InsertSemicolon;
    return TTypedCharacter::Insert;
}

// ---- the acceptance chain ----------------------------------------------------------------------

bool TVerificationSession::AcceptValue()
{
    if (!m_open || m_accepting || CurrentVariable() < 0)
        return false;
    m_accepting = true;
    bool accepted = false;
    try {
        accepted = AcceptValueSteps();
    } catch (const std::exception &) {
        m_services.DefaultBeep(); // a failed step refuses the value; nothing crosses the loop
    }
    m_accepting = false;
    return accepted;
}

bool TVerificationSession::AcceptTypedText()
{
    if (!EditorHoldsTypedText())
        return true;
    const QScopedValueRollback<bool> endLeftToCaller(m_recordEndLeftToCaller, true);
    const int row = m_currentRow;
    bool accepted = AcceptValue();
    // A list keyed item by item waits for its next item after the first Enter; a record being
    // stored takes it as complete, as the second Enter would.
    if (!accepted && m_waitsForNextItem && m_currentRow == row)
        accepted = AcceptValue();
    return accepted;
}

bool TVerificationSession::AcceptValueSteps()
{
    m_waitsForNextItem = false;
    const int variable = CurrentVariable();
    TVariable *v = VariableAt(variable);
    if (!v)
        return false;
    const int row = m_currentRow;
    const TKeypadField field = KeypadFieldOf(variable);
    const std::uint8_t valueKind = v->GetValueKind();
    const bool keypad = v->RecordingType == 1 || v->RecordingType == 2;
    const QString separator = TMisc::GetListSeparator();
    auto stop = [this](const QString &editorText) {
        SetEditorText(editorText);
        return false;
    };
    auto m1 = [&](const QString &text, const QString &caption) {
        ShowErrorBox(Translate(QStringLiteral("La entrada de datos \"")) + text +
                         Translate(QStringLiteral("\" de la variable\n")) + QuotedName(variable) +
                         Translate(QStringLiteral(" de tipo ")) + KindName(variable) +
                         Translate(QStringLiteral(" es incorrecta")),
                     caption);
    };

    // The text as typed, without trailing blanks and control characters.
    const QString typed = m_editor.Text;
    QString text = typed;
    TrimRightInPlace(text);

    // A multiple response is completed item by item.
    if (valueKind == VarKind::Multiple && !text.isEmpty() && text != QLatin1String("&") &&
        (v->RecordingType == 2 || text != QLatin1String("+"))) {
        const bool normalise = !(CalcCentreMode && v->RecordingType != 0);
        if (!CompleteMultipleResponse(text, separator, normalise)) {
            m_waitsForNextItem = true;
            return stop(text);
        }
    }

    // A date, and the date of a date and time, waits for its next part; no compact form here.
    // Until it is whole the cell would read another day for it (the current year, 1899).
    switch (CompleteKeyedDateTime(text, valueKind, TDateTimeKeying::DatesOnly)) {
    case TDateTimeCompletion::Whole: break;
    case TDateTimeCompletion::WaitsForNextPart:
        // The engine's text: the form leaves it when the record is left.
        SetEditorText(text);
        m_placedEditorText = m_editor.Text;
        return false;
    case TDateTimeCompletion::Refused:
        // A time after a date that is not whole: refused as the syntax refuses a text.
        if (keypad)
            m1(typed, m_policy.Caption);
        else
            m1(text, EntryCaption());
        return stop(typed);
    }

    if (text.isEmpty())
        text = CurrentStudy()->Properties().IntGra;

    // Syntax, in code form.
    if (keypad) {
        const bool syntaxOk = KeypadSyntaxOk(field, text);
        const TKeypadResult code = KeypadToCode(field, text);
        if (!code.Ok || !syntaxOk) {
            m1(typed, valueKind == VarKind::Multiple ? EntryCaption() : m_policy.Caption);
            return stop(typed);
        }
        text = code.Text;
    } else if (!IsValidKeyedText(text, VariableAt(variable))) {
        m1(text, EntryCaption());
        return stop(CodeToKeypad(field, text).Text);
    }

    if (!CheckUndefinedCodes(variable, text))
        return stop(CodeToKeypad(field, text).Text);

    if (valueKind == VarKind::Hora && !IsEmptyOrSign(text))
        NormalizeTimeText(text);

    // The page form compares integer lists in one spelling, sorted, each number once, whatever
    // the kind: 01 keyed for a stored 1 is the same value. A text keeps its characters as typed:
    // 007 is another text than 7.
    if (m_policy.CompareValues && valueKind != VarKind::Alfanumerica)
        RebuildIntegerList(text);

    // The comparison with the stored value, as texts; a number, date or time written otherwise
    // is the same value and keeps its stored spelling.
    const int record = StudyCurrentRecord();
    const QString stored = StoredValueText(record, variable);
    if (m_policy.CompareValues &&
        (SameNumber(valueKind, text, stored) || SameMoment(v, text, stored)))
        text = stored;
    if (text != stored) {
        if (m_differences.KeepRecorded(v->GetName(), KindName(variable), stored, text)) {
            text = stored;
        } else {
            SetStudyModified(true);
            if (m_policy.CountErrors)
                RaiseErrorCount();
            StudySetCellText(record, variable, text);
        }
    }
    SetEditorText(CodeToKeypad(field, text).Text);

    if (!CheckControls(variable))
        return stop(m_editor.Text);
    int target = EvaluateJumps(variable);
    if (target < 0)
        return stop(m_editor.Text);

    SetRowText(row, text, true, true);
    if (target < m_variableCount && m_policy.RunFilters) {
        const int filtered = FilterTarget(target, variable);
        if (filtered >= 0)
            target = filtered;
    }
    if (target >= m_variableCount) {
        EndRecord();
        return true;
    }
    AdvanceTo(target);
    return true;
}

void TVerificationSession::AdvanceTo(int target)
{
    // Rows a jump of an earlier pass filtered are open again up to the first that is not.
    for (int row = NextRowAfter(m_currentRow);
         row >= 0 && m_rows[std::size_t(row)].Verified && m_rows[std::size_t(row)].Text == Filtered;
         row = NextRowAfter(row))
        SetRowText(row, QString(), false);
    int destination = -1;
    for (int row = NextRowAfter(m_currentRow); row >= 0; row = NextRowAfter(row)) {
        if (m_rows[std::size_t(row)].Variable >= target) {
            destination = row;
            break;
        }
        SetRowText(row, Filtered, true);
    }
    if (destination < 0) {
        EndRecord();
        return;
    }
    m_currentRow = destination;
    BeginRowEditing();
}

void TVerificationSession::EndRecord()
{
    for (int row = NextRowAfter(m_currentRow); row >= 0; row = NextRowAfter(row))
        SetRowText(row, Filtered, true);
    if (m_recordEndLeftToCaller) {
        // The value is taken; the caller stores the record and leaves it.
        m_placedEditorText = m_editor.Text;
        return;
    }
    // Stored before moving on, so that the "-" of jumps and filters are kept.
    StoreRecord();
    StudyNextSelectedRecord(); // after the last selected record the same one is loaded again
    LoadRecord();
}

void TVerificationSession::RaiseErrorCount()
{
    const int record = StudyCurrentRecord();
    bool ok = false;
    int count = StudyCellText(record, m_errorCountVariable).toInt(&ok);
    if (!ok)
        count = 0;
    StudySetCellText(record, m_errorCountVariable, QString::number(count + 1));
}

bool TVerificationSession::CheckUndefinedCodes(int variable, const QString &text)
{
    TVariable *v = VariableAt(variable);
    const std::optional<QString> lacking = UndefinedCodeValues(*v, text, false);
    if (!lacking)
        return true;
    const QString &undefined = *lacking;
    const bool categorical = v->GetValueKind() == VarKind::CatNom;
    const int mode = UndefinedCodeMode(v);
    const QString kind = KindName(variable);
    const QString name = QuotedName(variable);
    // A categorical value is the whole text, added as one code.
    auto addEachValue = [&] { AddUndefinedCodes(variable, undefined, categorical); };

    if (m_policy.UndefinedCodeDialog) {
        if (mode == 0) {
            if (categorical)
                ShowErrorBox(Translate(QStringLiteral("El código \"")) + undefined +
                                 Translate(QStringLiteral("\" de la variable\n")) + name +
                                 Translate(QStringLiteral(" de tipo ")) + kind +
                                 Translate(QStringLiteral(" no está definido")),
                             m_policy.Caption);
            else
                ShowErrorBox(Translate(QStringLiteral("El(los) código(s)  \"")) + undefined +
                                 Translate(QStringLiteral("\" de la variable\n")) + name +
                                 Translate(QStringLiteral(" de tipo ")) + kind +
                                 Translate(QStringLiteral(" no está(n) definido(s)")),
                             m_policy.Caption);
            return false;
        }
        if (!m_services.AskUndefinedCode(mode, QLatin1Char('"') + undefined + QLatin1Char('"'), name,
                                         kind))
            return false;
        if (mode == 2)
            addEachValue();
        return true;
    }

    // Message boxes; a multiple response is quoted whole.
    const QString quoted = categorical ? undefined : text;
    const QString head = Translate(QStringLiteral("El código \"")) + quoted +
                         Translate(QStringLiteral("\" de la variable\n"));
    if (mode == 0) {
        const QString shownName =
            categorical ? name.left(name.size() - 1) + QStringLiteral(" \"") : name;
        ShowErrorBox(head + shownName + Translate(QStringLiteral(" de tipo ")) + kind +
                         Translate(QStringLiteral(" no está definido")),
                     EntryCaption());
        return false;
    }
    if (mode == 1) {
        ShowInfoBox(
            head + (categorical ? QStringLiteral(" ") : QString()) + name +
                Translate(QStringLiteral(" de tipo ")) + kind + QLatin1Char('\r') +
                Translate(QStringLiteral("será aceptado pero no añadido a la lista de códigos.")),
            EntryCaption());
        return true;
    }
    if (AskYesNo(head + name + Translate(QStringLiteral(" de tipo ")) + kind + QLatin1Char('\r') +
                     Translate(QStringLiteral("no está definido. ¿ Desea aceptar y añadirlo ?")),
                 EntryCaption()) != vexaldrin::IdYes)
        return false;
    addEachValue();
    return true;
}

bool TVerificationSession::CheckControls(int variable)
{
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    if (!stored || !stored->Controls())
        return true;
    const QString name = QuotedName(variable);
    for (int i = 0; i < stored->Controls()->Count(); ++i) {
        const TControl *control = stored->Controls()->GetItem(i);
        bool holds = false;
        if (!CheckStoredCondition(control->Bytes(), holds)) {
            ShowErrorBox(WrongControlText(i, *control, name), m_policy.Caption);
            return false;
        }
        if (!holds)
            continue;
        const QString header = ControlHoldsText(i, *control, name);
        if (m_policy.ControlsAlwaysAsk)
            return AskYesNo(header + QLatin1Char('\n') + ContinueQuestion(), m_policy.Caption) ==
                   vexaldrin::IdYes;
        const QString &message = control->Message();
        if (control->IsWarning != 0)
            return AskYesNoDefaultNo((message.isEmpty() ? header : message) + QLatin1Char('\n') +
                                         ContinueQuestion(),
                                     ControlsCaption()) == vexaldrin::IdYes;
        ShowInfoBox(message.isEmpty() ? header + QLatin1Char('\n') +
                                            Translate(QStringLiteral("No se puede continuar"))
                                      : message,
                    ControlsCaption());
        return false;
    }
    return true;
}

int TVerificationSession::NextVariableWithRow(int variable) const
{
    for (const TVerificationRow &row : m_rows)
        if (row.Variable >= variable)
            return row.Variable;
    return m_variableCount;
}

int TVerificationSession::ResolveTarget(int variable, const QString &target) const
{
    if (target == QLatin1String("?"))
        return NextVariableWithRow(variable + 1);
    if (target == QLatin1String("$")) {
        const TVariable *own = VariableAt(variable);
        for (int next = variable + 1; own && next < m_variableCount; ++next)
            if (VariableAt(next)->RecordingBlock != own->RecordingBlock)
                return NextVariableWithRow(next);
        return m_variableCount;
    }
    return StudyIndexOfVariable(target);
}

int TVerificationSession::EvaluateJumps(int variable)
{
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    const QString name = QuotedName(variable);
    if (stored && stored->Jumps()) {
        for (int i = 0; i < stored->Jumps()->Count(); ++i) {
            const TSalto *jump = stored->Jumps()->GetItem(i);
            const QString &t = jump->Target();
            int target = m_variableCount;
            if (!t.isEmpty()) {
                target = ResolveTarget(variable, t);
                const bool relative = t == QLatin1String("?") || t == QLatin1String("$");
                if (target < variable || (!relative && target >= m_variableCount)) {
                    ShowErrorBox(WrongJumpTargetText(i, name), m_policy.Caption);
                    return -1;
                }
            }
            bool holds = false;
            if (!CheckStoredCondition(jump->Bytes(), holds)) {
                ShowErrorBox(WrongJumpText(i, *jump, name), m_policy.Caption);
                return -1;
            }
            if (holds)
                return std::min(target, m_variableCount);
        }
    }
    return NextKeyedVariable(variable, m_variableCount, m_policy.NextVariableBelowNine,
                             [this](int next) { return VariableAt(next)->GetValueKind(); });
}

int TVerificationSession::FilterTarget(int variable, int keyedVariable)
{
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    if (!stored || !stored->Filters())
        return -1;
    for (int i = 0; i < stored->Filters()->Count(); ++i) {
        const TSalto *filter = stored->Filters()->GetItem(i);
        bool holds = false;
        if (!CheckStoredCondition(filter->Bytes(), holds) || !holds)
            continue;
        const QString &target = filter->Target();
        if (target.isEmpty()) {
            ShowInfoBox(FilterEndsInterviewText(*filter), EndCaption());
            return m_variableCount;
        }
        const int resolved = ResolveTarget(variable, target);
        if (resolved >= 0 && resolved > keyedVariable)
            return std::min(resolved, m_variableCount);
    }
    return -1;
}
