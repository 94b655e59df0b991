// TVerificationSession, the double-entry verification engine: opening, loading and storing
// records, comparing keyed and stored values, locating records.

#include "app/entry/VerificationSession.h"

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

// Marks rows that a jump or the end of the record passed over. Such rows are verified, so they are
// stored as "-", and AdvanceTo recognises them by this exact text.
const QString Filtered = QStringLiteral("-");

} // namespace

// The acceptance pipeline takes its rules from the policy, and differences are resolved through
// the dialog passed in.
TVerificationSession::TVerificationSession(const TVerificationPolicy &policy,
                                           TEntryServices &services,
                                           TVerificationDifferences &differences)
    : m_policy(policy), m_services(services),
      m_acceptance(TAcceptanceRules::ForVerification(policy), services, &differences)
{
    // Every variable below the system-filled kinds has a row, chosen or not.
    m_acceptance.SetHasRow([](int variable) {
        const TVariable *v = CurrentStudy()->VariableAt(variable);
        // A missing variable has no row. The kind cut must agree with the one Open uses when it
        // builds the rows.
        return v && v->GetKind() < VarKind::Orden;
    });
}

TVerificationSession::~TVerificationSession() = default;

// ---- rows and variables ------------------------------------------------------------------------

TVariable *TVerificationSession::VariableAt(int variable) const
{
    return CurrentStudy()->VariableAt(variable);
}

bool TVerificationSession::IsChosen(int variable) const
{
    // In grid style every variable that existed at Open is chosen. Variables added later, such as
    // an error counter, are not.
    if (!m_policy.ChosenOnly)
        return variable >= 0 && variable < m_variableCount;
    // In page style the choice was padded with false to m_variableCount at Open; a negative
    // variable, such as a separator's -1, is never chosen.
    return variable >= 0 && std::size_t(variable) < m_chosen.size() && m_chosen[std::size_t(variable)];
}

int TVerificationSession::CurrentVariable() const
{
    // Returns -1 both when there is no current row and when the current row is a separator.
    if (m_currentRow < 0 || m_currentRow >= int(m_rows.size()))
        return -1;
    return m_rows[std::size_t(m_currentRow)].Variable;
}

int TVerificationSession::NearestChosenRow(int row, int step) const
{
    // Separators carry variable -1, which IsChosen rejects, so row stepping only ever lands on
    // chosen variable rows.
    return NearestRow(row, step, int(m_rows.size()),
                      [this](int i) { return IsChosen(m_rows[std::size_t(i)].Variable); });
}

int TVerificationSession::RowOfVariableAtLeast(int variable, int afterRow) const
{
    // Only chosen rows after afterRow are visited. For example, with chosen rows for variables 0,
    // 2 and 5, asking for variable 3 after row -1 gives the row of variable 5.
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
    // The value is read from the study's current record, which is the record the session is
    // keying.
    return StudyCellText(StudyCurrentRecord(), m_rows[std::size_t(row)].Variable);
}

QString TVerificationSession::RecordNumberText() const
{
    // The numerator is 1-based and the denominator counts all records, not the selected ones.
    // Record 0 of 12 reads "1/12".
    return QStringLiteral("%1/%2").arg(StudyCurrentRecord() + 1).arg(StudyRecordCount());
}

void TVerificationSession::SetRowText(int row, const QString &text, bool verified, bool accepted)
{
    TVerificationRow &line = m_rows[std::size_t(row)];
    line.Text = text;
    line.Verified = verified;
    line.Accepted = accepted;
    // Duplicates are allowed here; TakeChangedRows sorts them and removes repeats.
    m_changedRows.push_back(row);
}

std::vector<int> TVerificationSession::TakeChangedRows()
{
    std::vector<int> rows;
    // The swap empties the pending list, so each change is reported once.
    rows.swap(m_changedRows);
    std::sort(rows.begin(), rows.end());
    // For example, pending rows [5, 2, 5] come back as [2, 5].
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString TVerificationSession::QuotedName(int variable) const
{
    const TVariable *v = VariableAt(variable);
    // A missing variable gives a pair of quotes with nothing between them.
    return QLatin1Char('"') + (v ? v->GetName() : QString()) + QLatin1Char('"');
}

TKeypadField TVerificationSession::KeypadFieldOf(int variable) const
{
    return m_acceptance.KeypadFieldOf(variable); // no "#" and "/" shorthand in verification
}

void TVerificationSession::SetEditor(const QString &text, bool selectAll)
{
    m_editor.Show(text, selectAll);
    // This records what the engine placed, so EditorHoldsTypedText can tell it apart from later
    // typing.
    m_placedEditorText = text;
}

bool TVerificationSession::EditorHoldsTypedText() const
{
    // Typed text counts only while the session is open and on a variable row.
    return m_open && CurrentVariable() >= 0 && m_editor.Text != m_placedEditorText;
}

// ---- opening, loading and storing --------------------------------------------------------------

bool TVerificationSession::Open(const std::vector<bool> &chosen, int selectionVariable)
{
    // A session opened again first drops the previous one without storing it.
    Close(false);
    if (StudySelectedRecordCount() <= 0) {
        ShowInfoBox(Translate(QStringLiteral("No hay registros a validar")), kApplicationTitle);
        return false;
    }
    m_variableCount = StudyVariableCount();
    m_acceptance.SetVariableCount(m_variableCount);
    m_chosen = chosen;
    // A shorter choice is padded with false and a longer one is cut to the variable count.
    m_chosen.resize(std::size_t(m_variableCount), false);
    m_selectionVariable = selectionVariable;
    m_rows.clear();
    // The first separator is numbered 1 only when variable 0 itself starts a page; otherwise the
    // opening page has no separator and numbering starts at 2. Breaks on variables 0 and 10 give
    // PÁGINA 1 and PÁGINA 2, while a break only on 10 gives PÁGINA 2.
    int page = m_variableCount > 0 && VariableAt(0)->PageBreak ? 1 : 2;
    for (int v = 0; v < m_variableCount; ++v) {
        const TVariable *variable = VariableAt(v);
        if (variable->GetKind() >= VarKind::Orden)
            continue;
        if (m_policy.SeparatorRows && variable->PageBreak)
            m_rows.push_back(
                {-1, false, false, Translate(QStringLiteral(" PÁGINA %1 ")).arg(page++)});
        // The text stays empty until LoadRecord fills each variable row.
        m_rows.push_back({v, variable->Beep != 0, false, QString()});
    }
    // The counts go into a variable of their own, after every variable the session keys.
    m_errorCountVariable = -1;
    if (m_policy.CountErrors) {
        // UniqueVariableName avoids clashing with an existing name. The counter is added after
        // m_variableCount was taken, so it has no row and is never chosen.
        const QString name = CurrentStudy()->UniqueVariableName(QStringLiteral("Errores"));
        m_errorCountVariable = StudyAddVariable(name, VarKind::NumMet);
        if (TVariable *counter = VariableAt(m_errorCountVariable))
            counter->SetLabel(Translate(QStringLiteral("Número de errores en verificación")));
    }
    m_open = true;
    // The selection's first record becomes current, and LoadRecord then builds the rows for it.
    StudyFirstSelectedRecord();
    LoadRecord();
    return true;
}

void TVerificationSession::Close(bool store)
{
    if (!m_open)
        return;
    // The store has to come before the rows are cleared, because StoreRecord reads them.
    if (store)
        StoreRecord();
    m_open = false;
    m_rows.clear();
    m_changedRows.clear();
    // m_chosen, m_variableCount and the error-count variable survive a close; the next Open resets
    // them.
    m_currentRow = -1;
}

void TVerificationSession::LoadRecord()
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        TVerificationRow &line = m_rows[std::size_t(row)];
        if (line.Variable < 0)
            continue;
        const TVariable *v = VariableAt(line.Variable);
        // Every variable row restarts as unverified and not accepted, showing the variable's
        // default value, so nothing keyed for the previous record carries over.
        SetRowText(row, v ? v->GetDefaultValue() : QString(), false);
    }
    // This is the first chosen row, or -1 when none is chosen; BeginRowEditing then does nothing.
    m_currentRow = FirstRow();
    // The editor shows the loaded record's row even when the current row did not change.
    BeginRowEditing();
}

bool TVerificationSession::StoreRecord()
{
    if (!m_open)
        return false;
    const int record = StudyCurrentRecord();
    // Without a valid current record there is nothing to write, and the call reports false.
    if (record < 0 || record >= StudyRecordCount())
        return false;
    for (const TVerificationRow &row : m_rows) {
        // Rows never keyed keep the record's stored values. Rows marked "-" are verified and not
        // empty, so they are written.
        if (row.Variable < 0 || !row.Verified || row.Text.isEmpty())
            continue;
        try {
            // A value equal to the stored one is left as stored (no rounding, no remapping).
            if (row.Text != StoredComparisonText(record, row.Variable))
                StudySetCellText(record, row.Variable, row.Text);
        } catch (const std::exception &) {
            // A cell that fails to store is reported, and the loop goes on with the remaining
            // rows.
            ShowErrorBox(Translate(QStringLiteral("El valor \"")) + row.Text +
                             Translate(QStringLiteral("\" de la variable ")) +
                             QuotedName(row.Variable) +
                             Translate(QStringLiteral(" no se ha podido guardar")),
                         m_policy.Caption);
        }
    }
    // True even when some cells failed; only a closed session or an invalid record gives false.
    return true;
}

bool TVerificationSession::AcceptTypedTextAndStore()
{
    // The call is refused while an acceptance is already running, and when the typed text is not
    // taken; nothing is stored in either case.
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
    // The mover's result is ignored; the record is stored beforehand and reloaded afterwards
    // either way.
    move(); // at either end of the selection the record stays and is loaded afresh
    LoadRecord();
}

void TVerificationSession::FirstRecord() { MoveToSelected(&StudyFirstSelectedRecord); }
void TVerificationSession::PreviousRecord() { MoveToSelected(&StudyPriorSelectedRecord); }
void TVerificationSession::NextRecord() { MoveToSelected(&StudyNextSelectedRecord); }
void TVerificationSession::LastRecord() { MoveToSelected(&StudyLastSelectedRecord); }

bool TVerificationSession::LocateRecord(const QString &text)
{
    // Locating also needs a selection variable, which is given at Open.
    if (!m_open || m_selectionVariable < 0 || m_accepting || !AcceptTypedText())
        return false;
    StoreRecord();
    const int current = StudyCurrentRecord();
    // Walk the selection itself, so that every selected record can be found.
    bool more = StudyFirstSelectedRecord();
    while (more) {
        // The match is exact, with no trimming or case folding.
        if (StudyCellText(StudyCurrentRecord(), m_selectionVariable) == text) {
            LoadRecord();
            return true;
        }
        more = StudyNextSelectedRecord();
    }
    // When nothing matches, the record that was current comes back; it was stored before the
    // search and its rows were not reloaded.
    SetStudyCurrentRecord(current);
    return false;
}

QString TVerificationSession::StepLocateText(const QString &text, int step)
{
    bool ok = false;
    // Text that does not read as an integer is returned unchanged.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return text;
    // The value never steps below 0 or above the selected count minus one. With 8 records
    // selected, "0" stepped by -1 stays "0", "6" stepped by +1 becomes "7", and "7" stepped by +1
    // stays "7".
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
    // The editor's limit follows the variable being keyed, so it changes with every row.
    m_editor.MaxLength = StudyEntryMaxLength(variable);
    const TKeypadResult shown =
        CodeToKeypad(KeypadFieldOf(variable), m_rows[std::size_t(m_currentRow)].Text);
    // The text is selected so that typing replaces it, and it is recorded as placed rather than
    // typed.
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
        // With no chosen row on either side, the current row stays as it is.
        if (next < 0)
            return;
        row = next;
    }
    m_currentRow = row;
    BeginRowEditing();
}

void TVerificationSession::SetEditorText(const QString &text)
{
    // Unlike SetEditor, the placed text is left alone, so this text counts as typed and later goes
    // through the acceptance.
    m_editor.Show(text, false);
}

bool TVerificationSession::KeyPressed(TEntryKey key)
{
    if (!m_open || m_accepting)
        return false;
    switch (key) {
    case TEntryKey::Enter:
        // Enter is always reported as handled, whether or not the value was accepted.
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
        // The list opens only for a variable with codes. The editor's text is turned into a code
        // to preselect an entry, and the chosen code is shown in keypad form as typed text.
        if (variable >= 0 && StudyCodeCount(variable) > 0 &&
            m_services.ChooseFromCodeList(variable, KeypadToCode(KeypadFieldOf(variable), m_editor.Text).Text,
                                          chosen))
            SetEditorText(CodeToKeypad(KeypadFieldOf(variable), chosen).Text);
        return true;
    }
    // Each record key goes through MoveToSelected, so typed text is accepted and the record stored
    // before the move.
    case TEntryKey::PageDown: NextRecord(); return true;
    case TEntryKey::PageUp: PreviousRecord(); return true;
    case TEntryKey::CtrlHome: FirstRecord(); return true;
    case TEntryKey::CtrlEnd: LastRecord(); return true;
    // Other keys are left for the form to handle.
    default: return false;
    }
}

TTypedCharacter TVerificationSession::CharacterTyped(QChar c)
{
    // A carriage return is never inserted; Enter reaches the session through KeyPressed.
    if (c == QLatin1Char('\r'))
        return TTypedCharacter::Consumed;
    const TVariable *v = VariableAt(CurrentVariable());
    // With no current variable, VariableAt may give null, which the v check covers. A '.' becomes
    // ';' only in CalcCentreMode, for a variable with a nonzero RecordingType whose value kind is
    // CatNom or Multiple.
    if (c == QLatin1Char('.') && CalcCentreMode && v && v->RecordingType != 0 &&
        (v->GetValueKind() == VarKind::CatNom || v->GetValueKind() == VarKind::Multiple))
        return TTypedCharacter::InsertSemicolon;
    return TTypedCharacter::Insert;
}

// ---- acceptance --------------------------------------------------------------------------------

bool TVerificationSession::AcceptValue()
{
    if (!m_open || m_accepting || CurrentVariable() < 0)
        return false;
    // The flag is held for the whole run, so keys, record moves and stores are refused until it is
    // cleared after the catch.
    m_accepting = true;
    bool accepted = false;
    try {
        accepted = AcceptValueSteps();
    } catch (const std::exception &) {
        // A step that throws counts as a refusal, and false is returned.
        m_services.DefaultBeep(); // a failed step refuses the value; nothing crosses the loop
    }
    m_accepting = false;
    return accepted;
}

bool TVerificationSession::AcceptTypedText()
{
    if (!EditorHoldsTypedText())
        return true;
    // The rollback restores the flag when this call returns, so only this acceptance leaves the
    // end of the record to the caller.
    const QScopedValueRollback<bool> endLeftToCaller(m_recordEndLeftToCaller, true);
    return AcceptValue();
}

bool TVerificationSession::AcceptValueSteps()
{
    const int variable = CurrentVariable();
    if (!VariableAt(variable))
        return false;
    const int row = m_currentRow;
    TAcceptanceInput input;
    input.Variable = variable;
    input.Typed = m_editor.Text;
    input.Record = StudyCurrentRecord();
    input.ErrorCountVariable = m_errorCountVariable;
    input.Leaving = m_recordEndLeftToCaller;
    // Leaving tells the acceptance that the row is being left before a store, so a list typed item
    // by item is taken as complete.
    const TAcceptanceResult result = m_acceptance.Accept(input);
    // A value the acceptance stopped at is the operator's text, not yet taken; a date waiting for
    // its next part is the engine's, left when the record is left.
    SetEditorText(result.EditorText);
    const TAcceptanceOutcome outcome = result.Outcome;
    const bool list = VariableAt(variable)->GetValueKind() == VarKind::Multiple;
    // A date waiting for its next part becomes engine-placed text. A list that is still waiting
    // stays typed text, so a later AcceptTypedText runs it again.
    if (outcome == TAcceptanceOutcome::WaitsForMore && !list)
        m_placedEditorText = m_editor.Text;
    if (outcome != TAcceptanceOutcome::Accepted)
        return false;
    SetRowText(row, result.Value, true, true);
    // A target at or past the keyed variables means no variable follows, and the record ends.
    if (result.Target >= m_variableCount) {
        EndRecord();
        return true;
    }
    AdvanceTo(result.Target);
    return true;
}

void TVerificationSession::AdvanceTo(int target)
{
    // Rows a jump of an earlier pass filtered are open again up to the first that is not.
    for (int row = NextRowAfter(m_currentRow);
         row >= 0 && m_rows[std::size_t(row)].Verified && m_rows[std::size_t(row)].Text == Filtered;
         row = NextRowAfter(row))
        SetRowText(row, QString(), false);
    // For example, an earlier pass jumped from row 2 to row 6 and marked rows 3 to 5 "-".
    // Accepting row 2 again with a target at row 4 first clears rows 3 to 5, stopping at row 6
    // because it does not read "-". The loop below then marks row 3 and stops at row 4.
    int destination = -1;
    for (int row = NextRowAfter(m_currentRow); row >= 0; row = NextRowAfter(row)) {
        // The destination is the first chosen row whose variable reaches the target; every chosen
        // row passed on the way is marked "-".
        if (m_rows[std::size_t(row)].Variable >= target) {
            destination = row;
            break;
        }
        SetRowText(row, Filtered, true);
    }
    // When no later chosen row reaches the target, the rest of the record is treated as jumped
    // over.
    if (destination < 0) {
        EndRecord();
        return;
    }
    m_currentRow = destination;
    BeginRowEditing();
}

void TVerificationSession::EndRecord()
{
    // Every chosen row after the current one is marked "-", so it is stored as skipped.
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
    // The rows are reset for the newly current record, and keying starts again at its first chosen
    // row.
    LoadRecord();
}
