// TEntrySession, the record entry engine: loading and storing records, handing typed values to the
// acceptance pipeline and moving on where it says, the keys, and the queued requests.

#include "app/entry/EntrySession.h"
#include "app/entry/RecordSearch.h"

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "model/study/StudyDefinitions.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableFisica.h"
#include "platform/Conversions.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"

#include <QMetaObject>
#include <QScopedValueRollback>

#include <exception>

using vexaldrin::Translate;

namespace {

// The captions of the boxes, translated each time they are shown.

QString FormCaption()
{
    return Translate(QStringLiteral("Registrar/Modificar datos"));
}

QString EndCaption()
{
    return Translate(QStringLiteral("Final entrevista"));
}

const QString Filtered = QStringLiteral("-");

} // namespace

// Counts an acceptance, store, modal box or other step of the engine that must not run twice at
// once; queued requests wait until the last one ends.
class TEntrySession::TBusyGuard
{
public:
    explicit TBusyGuard(TEntrySession &session) : m_session(session) { ++m_session.m_busyDepth; }
    ~TBusyGuard()
    {
        --m_session.m_busyDepth;
        m_session.BusyEnded();
    }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;

private:
    TEntrySession &m_session;
};

TEntrySession::TEntrySession(const TEntryPolicy &policy, TEntryServices &services, QObject *parent)
    : TFormSession(parent), m_policy(policy), m_services(services),
      m_acceptance(TAcceptanceRules::ForEntry(policy), services)
{
    m_acceptance.SetHasRow([this](int variable) { return m_rows.IndexOfVariable(variable) >= 0; });
    m_acceptance.SetInternalErrorReport(
        [this](int number, bool valueRefused) { ReportInternalError(number, valueRefused); });
}

TEntrySession::~TEntrySession()
{
    Close();
}

// ---- boxes and failures -----------------------------------------------------------------------

void TEntrySession::InfoBox(const QString &text, const QString &caption)
{
    TBusyGuard box(*this);
    ShowInfoBox(text, caption);
}

void TEntrySession::ErrorBox(const QString &text, const QString &caption)
{
    TBusyGuard box(*this);
    ShowErrorBox(text, caption);
}

bool TEntrySession::AskNoFocused(const QString &text, const QString &caption)
{
    TBusyGuard box(*this);
    return AskYesNoDefaultNo(text, caption) == vexaldrin::IdYes;
}

void TEntrySession::ReportInternalError(int number, bool valueRefused)
{
    if (!m_policy.NumberedInternalErrors) {
        m_services.DefaultBeep();
        return;
    }
    // A value refused because a step failed is always said, so that the user knows why.
    if (!m_mainWindowCalcCentre && !valueRefused)
        return;
    try {
        ErrorBox(Translate(QStringLiteral("Error interno nº ")) + QString::number(number),
                 Translate(QStringLiteral("Error")));
    } catch (const std::exception &) {
        // The report itself failed: nothing more can be said.
    }
}

// ---- rows and variables ------------------------------------------------------------------------

TVariable *TEntrySession::VariableAt(int variable) const
{
    return CurrentStudy()->VariableAt(variable);
}

std::uint8_t TEntrySession::ValueKindOf(int variable) const
{
    const TVariable *v = VariableAt(variable);
    return v ? v->GetValueKind() : VarKind::Undefined;
}

std::uint8_t TEntrySession::OwnKindOf(int variable) const
{
    const TVariable *v = VariableAt(variable);
    return v ? v->GetKind() : VarKind::Undefined;
}

bool TEntrySession::IsSeparator(int row) const
{
    const TLin *line = m_rows.At(row);
    return !line || line->Variable < 0;
}

int TEntrySession::NearestEntryRow(int row, int step) const
{
    return NearestRow(row, step, m_rows.Count(), [this](int i) { return !IsSeparator(i); });
}

int TEntrySession::CurrentVariable() const
{
    const TLin *line = m_rows.At(m_currentRow);
    return line ? line->Variable : -1;
}

void TEntrySession::MakeCurrent(int row)
{
    if (row < 0 || row >= m_rows.Count())
        return;
    m_previousRow = m_currentRow;
    m_currentRow = row;
    PostBeginRowEditing();
}

void TEntrySession::SetEditorText(const QString &text, bool selectAll)
{
    m_editor.Show(text, selectAll);
    m_placedEditorText = text;
    m_listWaiting = false;
}

void TEntrySession::SetTypedEditorText(const QString &text)
{
    const QString placed = m_placedEditorText;
    SetEditorText(text, false);
    m_placedEditorText = placed;
}

bool TEntrySession::EditorHoldsTypedText() const
{
    return m_open && CurrentVariable() >= 0 &&
           (m_editor.Text != m_placedEditorText || m_listWaiting);
}

bool TEntrySession::OperatorKeyedRecord() const
{
    return m_rowsKeyed > 0 || EditorHoldsTypedText();
}

TKeypadField TEntrySession::KeypadFieldOf(int variable) const
{
    return m_acceptance.KeypadFieldOf(variable);
}

QString TEntrySession::ToCode(const QString &keypadText) const
{
    if (CurrentVariable() < 0)
        return keypadText;
    return KeypadToCode(KeypadFieldOf(CurrentVariable()), keypadText).Text;
}

QString TEntrySession::ToKeypad(const QString &codeText) const
{
    if (CurrentVariable() < 0)
        return codeText;
    return CodeToKeypad(KeypadFieldOf(CurrentVariable()), codeText).Text;
}

// ---- opening and closing -----------------------------------------------------------------------

bool TEntrySession::Open(int record)
{
    Close();
    const int count = StudyVariableCount();
    bool anyRow = false;
    for (int v = 0; v < count && !anyRow; ++v)
        anyRow = OwnKindOf(v) < VarKind::Orden && OwnKindOf(v) != VarKind::Undefined;
    if (!anyRow) {
        InfoBox(Translate(QStringLiteral("El estudio no tiene variables que se puedan grabar")),
                FormCaption());
        return false;
    }
    StudySetSelection(QString(), QString());
    m_evaluator = std::make_unique<TEvaluador>();
    m_rows = TEntryLines();
    // Pages are counted from 1 when the first variable starts one, else from 2.
    int page = VariableAt(0)->PageBreak ? 1 : 2;
    for (int v = 0; v < count; ++v) {
        const TVariable *variable = VariableAt(v);
        const std::uint8_t kind = variable->GetKind();
        if (kind >= VarKind::Orden || kind == VarKind::Undefined)
            continue;
        if (m_policy.SeparatorRows && variable->PageBreak)
            m_rows.Add(-1, 0, Translate(QStringLiteral("Página ")) + QString::number(page++));
        m_rows.Add(v, variable->Beep ? 1 : 0, QString());
    }
    m_activeRows.emplace(&m_rows);
    m_acceptance.SetVariableCount(count);
    m_open = true;
    m_closeRequested = false;
    if (record < 0 || record > StudyRecordCount())
        record = StudyRecordCount();
    LoadRecord(record);
    EntryFormActive = true;
    SetStudyCurrentRecord(-1);
    m_search = TSearchRequest();
    m_searchAgainEnabled = false;
    return true;
}

void TEntrySession::Close()
{
    if (!m_open)
        return;
    m_open = false;
    EntryFormActive = false;
    m_activeRows.reset();
    m_evaluator.reset();
    m_pendingBegin = m_pendingCaretToEnd = m_pendingKeypadColumn = false;
    m_combo.Clear();
    if (m_policy.CloseRebuildsGrid)
        m_services.RebuildGrid();
    else
        // Records stored before Escape or "&Cancelar" count in the main window's status too.
        m_services.UpdateSelectionStatus();
}

// ---- queued requests ---------------------------------------------------------------------------

void TEntrySession::PostBeginRowEditing()
{
    m_pendingBegin = true;
    ScheduleDispatch();
}

void TEntrySession::ScheduleDispatch()
{
    if (m_dispatchScheduled || Busy())
        return; // a busy session schedules when it is done
    m_dispatchScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dispatchScheduled = false;
            RunPendingRequests();
        },
        Qt::QueuedConnection);
}

void TEntrySession::BusyEnded()
{
    if (!Busy() && HasPendingRequests())
        ScheduleDispatch();
}

bool TEntrySession::HasPendingRequests() const
{
    return m_pendingBegin || m_pendingCaretToEnd || m_pendingKeypadColumn;
}

void TEntrySession::RunPendingRequests()
{
    if (!m_open || Busy() || !HasPendingRequests())
        return;
    // Each request acts on the row current when it runs; a move made by one queues a new one.
    for (int guard = 0; guard < 4 * (m_rows.Count() + 4) && HasPendingRequests() && m_open; ++guard) {
        try {
            if (m_pendingBegin) {
                m_pendingBegin = false;
                BeginRowEditing();
            } else if (m_pendingCaretToEnd) {
                m_pendingCaretToEnd = false;
                MoveCaretToEnd();
            } else if (m_pendingKeypadColumn) {
                m_pendingKeypadColumn = false;
                ShowKeypadColumn();
            }
        } catch (const std::exception &) {
            ReportInternalError(6); // never across the event loop
        }
    }
    emit RequestsRan();
}

void TEntrySession::MoveCaretToEnd()
{
    // The text stays as it is, typed or placed.
    m_editor.Caret = m_editor.SelectionStart = int(m_editor.Text.size());
    m_editor.SelectionLength = 0;
}

void TEntrySession::ShowKeypadColumn()
{
    // Asked for by a key on a keypad row; the key may have moved on to a row without one.
    if (!KeypadColumnShownFor(CurrentVariable())) {
        m_keypadColumnVisible = false;
        m_keypadColumnLabel.clear();
        return;
    }
    m_keypadColumnLabel = KeypadColumnText(m_editor.Text, m_editor.Caret, m_editor.SelectionLength > 0);
    m_keypadColumnVisible = true;
}

// ---- begin editing a row -----------------------------------------------------------------------

void TEntrySession::BeginRowEditing()
{
    TBusyGuard busy(*this);
    if (m_rows.Count() == 0)
        return;
    if (IsSeparator(m_currentRow)) {
        // Go on in the direction of travel; back the other way at the end of the rows.
        const bool down = m_previousRow < m_currentRow || m_currentRow <= 0;
        int row = down ? NextEntryRow(m_currentRow) : PreviousEntryRow(m_currentRow);
        if (row < 0)
            row = down ? PreviousEntryRow(m_currentRow) : NextEntryRow(m_currentRow);
        if (row < 0)
            return;
        m_currentRow = row;
    }
    const int variable = CurrentVariable();
    const TVariable *v = VariableAt(variable);
    if (!v)
        return;
    TLin *row = Row(m_currentRow);
    try {
        m_editor.MaxLength = v->GetValueKind() == VarKind::CatNom && m_policy.CategoricalMaxLength > 0
                                 ? m_policy.CategoricalMaxLength
                                 : StudyEntryMaxLength(variable);
        const TKeypadResult shown = CodeToKeypad(KeypadFieldOf(variable), row->Text);
        SetEditorText(shown.Text, true);
        if (!shown.Ok)
            ErrorBox(Translate(QStringLiteral("El código \"")) + row->Text +
                         Translate(QStringLiteral("\" de la variable\n")) +
                         QLatin1Char('"') + v->GetName() + QLatin1Char('"') +
                         Translate(QStringLiteral(" no se puede teclear con el teclado numérico")),
                     Translate(QStringLiteral("Introducir datos")));
    } catch (const std::exception &) {
        ReportInternalError(7);
    }
    if (KeypadColumnShownFor(variable)) {
        m_pendingKeypadColumn = true;
    } else {
        m_keypadColumnVisible = false;
        m_keypadColumnLabel.clear();
    }
    // A record that waits on its last row for the operator's key does not accept itself.
    if (v->ConstantDefault && !(m_waitingAtEnd && !OperatorKeyedRecord())) {
        m_arrivedByEnter = true;
        AcceptValueSteps(false);
        return;
    }
    if (row->Flag) {
        if (m_policy.ArrivalSoundFile)
            m_services.PlaySoundFile();
        else
            m_services.DefaultBeep();
    }
    if (!RunFilters(m_currentRow))
        m_arrivedByEnter = false;
}

// The filters of the row just reached; true when one applied and the row was filtered.
bool TEntrySession::RunFilters(int row)
{
    const int variable = m_rows.At(row) ? m_rows.At(row)->Variable : -1;
    if (!VariableAt(variable) || !m_arrivedByEnter)
        return false;
    int target = -1;
    try {
        target = m_acceptance.FilterTarget(variable, variable);
    } catch (const std::exception &) {
        ReportInternalError(8);
        return false;
    }
    if (target < 0)
        return false;
    // Only a filter that applies lets the row's controls be skipped.
    m_filterFired = true;
    m_filteredVariable = variable;
    Row(row)->Text = Filtered;
    SetStudyModified(true);
    const int lastVariable = m_rows.Count() ? m_rows.At(LastEntryRow())->Variable : -1;
    if (target >= StudyVariableCount() || lastVariable < target) {
        // No row to go on to: the interview ends here.
        m_arrivedByEnter = false;
        EndInterview();
        return true;
    }
    AdvanceTo(target); // the arrived-by-Enter flag stays: the target's filters run too
    return true;
}

void TEntrySession::AdvanceTo(int target)
{
    try {
        // Rows filtered by an earlier pass are open again up to the first one that is not.
        for (int row = NextEntryRow(m_currentRow); row >= 0 && Row(row)->Text == Filtered;
             row = NextEntryRow(row))
            Row(row)->Text.clear();
    } catch (const std::exception &) {
        ReportInternalError(9);
    }
    int destination = -1;
    for (int row = NextEntryRow(m_currentRow); row >= 0; row = NextEntryRow(row)) {
        if (Row(row)->Variable >= target) {
            destination = row;
            break;
        }
        Row(row)->Text = Filtered;
    }
    if (destination < 0) {
        EndInterview();
        return;
    }
    MakeCurrent(destination);
}

void TEntrySession::EndInterview()
{
    for (int row = NextEntryRow(m_currentRow); row >= 0; row = NextEntryRow(row))
        Row(row)->Text = Filtered;
    if (!OperatorKeyedRecord()) {
        // Rows that accepted themselves never store a record alone (every keyed variable with
        // a constant default would store records without end): Enter or "&Aceptar" does.
        m_arrivedByEnter = false;
        m_waitingAtEnd = true;
        MakeCurrent(LastEntryRow());
        return;
    }
    if (m_storeLeftToCaller)
        return; // the record is being stored or left: the caller stores it once
    if (StoreBeforeLeaving())
        LoadRecord(m_shownRecord + 1);
}

// ---- acceptance --------------------------------------------------------------------------------

bool TEntrySession::AcceptValue()
{
    if (Busy() || !m_open)
        return false; // never a second acceptance inside a running one or its boxes
    m_arrivedByEnter = true;
    TBusyGuard busy(*this);
    try {
        return AcceptValueSteps(true);
    } catch (const std::exception &) {
        ReportInternalError(15, true);
        return false;
    }
}

bool TEntrySession::AcceptValueSteps(bool byOperator)
{
    TBusyGuard busy(*this);
    m_waitsForMore = false;
    const int variable = CurrentVariable();
    TLin *row = Row(m_currentRow);
    if (!VariableAt(variable) || !row)
        return false;
    if (byOperator)
        ++m_rowsKeyed;
    const std::size_t rowIndex = std::size_t(m_currentRow);
    m_unacceptedFragments.resize(std::size_t(m_rows.Count()));
    TAcceptanceInput input;
    input.Variable = variable;
    input.Typed = m_editor.Text;
    input.Row = row;
    input.SkipControls = m_filterFired && m_filteredVariable == variable;
    input.Leaving = m_leaving;
    const TAcceptanceResult result = m_acceptance.Accept(input);
    if (result.ControlsPassed) {
        m_filterFired = false;
        m_filteredVariable = -1;
    }
    // A date or time stopped before its syntax was passed is a fragment the store must not read
    // as a value.
    const std::uint8_t kind = ValueKindOf(variable);
    if (result.SyntaxPassed)
        m_unacceptedFragments[rowIndex].reset();
    else if (kind == VarKind::Fecha || kind == VarKind::Hora || kind == VarKind::FechaHora)
        m_unacceptedFragments[rowIndex] = row->Text;
    SetEditorText(result.EditorText, false);
    if (result.Outcome != TAcceptanceOutcome::Accepted) {
        m_waitsForMore = result.Outcome == TAcceptanceOutcome::WaitsForMore;
        // A list waiting for its next item is not yet taken: a way off the record takes it.
        m_listWaiting = m_waitsForMore && kind == VarKind::Multiple;
        return false;
    }
    row->Text = result.Value;
    SetStudyModified(true);
    ++m_completedAcceptances;
    const int target = result.Target;
    const int lastVariable = m_rows.At(LastEntryRow())->Variable;
    if (target != StudyVariableCount() && lastVariable >= target) {
        AdvanceTo(target);
        return true;
    }
    // Only an interview that ends before the last row says so: the computed and system-filled
    // variables that often follow the last keyed one are no rows to skip.
    if (m_currentRow != LastEntryRow())
        InfoBox(result.EndMessage.isEmpty() ? m_policy.EndOfInterviewText : result.EndMessage,
                EndCaption());
    EndInterview();
    return true;
}

// ---- keys and typing ---------------------------------------------------------------------------

void TEntrySession::SelectRow(int row)
{
    if (!m_open || row < 0 || row >= m_rows.Count())
        return;
    MakeCurrent(row);
}

void TEntrySession::EditorSelectionChanged(int caret, int selectionStart, int selectionLength)
{
    const int size = int(m_editor.Text.size());
    m_editor.Caret = std::clamp(caret, 0, size);
    m_editor.SelectionStart = std::clamp(selectionStart, 0, size);
    m_editor.SelectionLength = std::clamp(selectionLength, 0, size - m_editor.SelectionStart);
    FollowKeypadColumn();
}

bool TEntrySession::KeypadColumnShownFor(int variable) const
{
    const TVariable *v = VariableAt(variable);
    return CalcCentreMode && v && (v->RecordingType == 1 || v->RecordingType == 2) &&
           (!m_policy.KeypadIndicatorMultipleOnly || v->GetValueKind() == VarKind::Multiple);
}

void TEntrySession::FollowKeypadColumn()
{
    if (!KeypadColumnShownFor(CurrentVariable()))
        return;
    m_pendingKeypadColumn = true;
    ScheduleDispatch();
}

void TEntrySession::EditorTextTyped(const QString &text, int caret)
{
    SetTypedEditorText(text);
    if (caret >= 0 && caret < int(text.size()))
        m_editor.Caret = m_editor.SelectionStart = caret;
    FollowKeypadColumn();
    if (m_autoEnterOff) {
        m_autoEnterOff = false;
        return;
    }
    if (m_acceptance.TypingFillsField(CurrentVariable(), text))
        AcceptCurrent();
}

TTypedCharacter TEntrySession::CharacterTyped(QChar c)
{
    if (!m_open)
        return TTypedCharacter::Insert;
    m_autoEnterOff = false;
    const TVariable *v = VariableAt(CurrentVariable());
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        return TTypedCharacter::Consumed;
    if (!v)
        return TTypedCharacter::Insert;
    const bool keypad = v->RecordingType == 1 || v->RecordingType == 2;
    const std::uint8_t kind = v->GetValueKind();
    if (c == QLatin1Char('.') && CalcCentreMode && keypad &&
        (kind == VarKind::CatNom || kind == VarKind::Multiple))
        return TTypedCharacter::InsertSemicolon;
    if (c == QLatin1Char('\b') && !Busy()) {
        const bool acts = m_policy.BackspaceAlways || (CalcCentreMode && v->RecordingType == 0);
        if (!acts)
            return TTypedCharacter::Insert;
        const bool combo = ComboRow();
        if (combo)
            m_combo.SetDropped(true);
        if (m_editor.Text.isEmpty() && !(combo && m_currentRow <= FirstEntryRow())) {
            const int previous = PreviousEntryRow(m_currentRow);
            if (previous < 0)
                return TTypedCharacter::Insert;
            Row(m_currentRow)->Text.clear();
            MakeCurrent(previous);
            return TTypedCharacter::Consumed;
        }
        if (kind == VarKind::Multiple || combo) {
            const int at = int(m_editor.Text.lastIndexOf(QLatin1Char(';')));
            SetTypedEditorText(at < 0 ? QString() : m_editor.Text.left(at));
            if (combo && m_editor.Text.isEmpty())
                m_combo.ClearValues();
            m_pendingCaretToEnd = true;
            ScheduleDispatch();
            m_autoEnterOff = true;
            return TTypedCharacter::Consumed;
        }
    }
    return TTypedCharacter::Insert;
}

bool TEntrySession::KeyPressed(TEntryKey key)
{
    if (!m_open || Busy())
        return false;
    // A key acts on the row current when it is handled, with that row's editor set up.
    RunPendingRequests();
    try {
        return HandleKey(key);
    } catch (const std::exception &) {
        ReportInternalError(11);
        return true;
    }
}

bool TEntrySession::HandleKey(TEntryKey key)
{
    const int last = LastEntryRow();
    const bool onLast = m_currentRow >= last;
    const int records = StudyRecordCount();
    const TVariable *v = VariableAt(CurrentVariable());
    if (KeypadColumnShownFor(CurrentVariable()))
        m_pendingKeypadColumn = true;
    switch (key) {
    case TEntryKey::Enter:
        AcceptCurrent();
        return true;
    case TEntryKey::CtrlDown:
        if (m_policy.CtrlMovesToEnds) {
            if (onLast)
                return false;
            MakeCurrent(last);
            return true;
        }
        [[fallthrough]];
    case TEntryKey::Down:
        if (onLast)
            return false;
        AcceptCurrent();
        return true;
    case TEntryKey::AltDown: {
        if (!v || v->CodeCount() == 0 || (m_policy.CodeListNeedsLayout && m_layout == 0))
            return false;
        QString chosen;
        bool picked;
        {
            TBusyGuard box(*this);
            picked = m_services.ChooseFromCodeList(CurrentVariable(), ToCode(m_editor.Text), chosen);
        }
        // The editor shows keypad keys for a keypad variable; the list gives codes. The choice is
        // the operator's, not yet accepted.
        if (picked)
            SetTypedEditorText(ToKeypad(chosen));
        return true;
    }
    case TEntryKey::CtrlUp:
        if (m_policy.CtrlMovesToEnds) {
            if (m_currentRow <= FirstEntryRow())
                return false;
            MakeCurrent(FirstEntryRow());
            return true;
        }
        [[fallthrough]];
    case TEntryKey::Up: {
        for (int row = PreviousEntryRow(m_currentRow); row >= 0; row = PreviousEntryRow(row)) {
            if (Row(row)->Text != Filtered) {
                MakeCurrent(row);
                return true;
            }
        }
        return m_currentRow > FirstEntryRow();
    }
    case TEntryKey::PageDown:
        if (m_shownRecord >= records - 1)
            return false;
        NextRecord();
        return true;
    case TEntryKey::PageUp:
        if (m_shownRecord <= 0)
            return false;
        PreviousRecord();
        return true;
    case TEntryKey::CtrlHome:
        if (m_shownRecord <= 0)
            return false;
        FirstRecord();
        return true;
    case TEntryKey::CtrlEnd:
        if (m_shownRecord >= records - 1)
            return false;
        LastRecord();
        return true;
    case TEntryKey::F6:
        if (!CalcCentreMode || onLast)
            return false;
        FilterRow(m_currentRow);
        return true;
    case TEntryKey::F11:
        if (!CalcCentreMode)
            return false;
        ClearRows();
        return true;
    case TEntryKey::F12:
        if (!CalcCentreMode || m_shownRecord <= 0)
            return false;
        CopyFromPreviousRecord();
        return true;
    }
    return false;
}

void TEntrySession::FilterRow(int row)
{
    TLin *line = Row(row);
    const TVariable *v = VariableAt(line ? line->Variable : -1);
    if (!v)
        return;
    line->Text = Filtered;
    int destination = NextEntryRow(row);
    if (!v->RecordingBlock.isEmpty()) {
        int lastMarked = row;
        for (; destination >= 0; destination = NextEntryRow(destination)) {
            const TVariable *next = VariableAt(Row(destination)->Variable);
            if (!next || next->RecordingBlock != v->RecordingBlock)
                break;
            Row(destination)->Text = Filtered;
            lastMarked = destination;
        }
        if (destination < 0)
            destination = lastMarked; // the block runs to the end: stay on its last row
    }
    if (destination >= 0)
        MakeCurrent(destination);
}

void TEntrySession::CopyFromPreviousRecord()
{
    const int variable = CurrentVariable();
    if (variable < 0)
        return;
    const QString value = StudyCellText(m_shownRecord - 1, variable);
    if (m_policy.F12CopiesWithoutChecks) {
        Row(m_currentRow)->Text = value;
        SetEditorText(ToKeypad(value), false);
        const int next = NextEntryRow(m_currentRow);
        if (next >= 0)
            MakeCurrent(next);
        return;
    }
    QString shown = ToKeypad(value);
    if (ValueKindOf(variable) == VarKind::Multiple && !IsEmptyOrSign(shown))
        shown += QLatin1Char(';');
    SetEditorText(shown, false);
    AcceptValue();
}

// ---- records -----------------------------------------------------------------------------------

int TEntrySession::RowVariable(int row) const
{
    const TLin *line = m_rows.At(row);
    return line ? line->Variable : -1;
}

QString TEntrySession::RowText(int row) const
{
    const TLin *line = m_rows.At(row);
    return line ? line->Text : QString();
}

QString TEntrySession::RecordNumberText() const
{
    return QStringLiteral("%1/%2").arg(m_shownRecord + 1).arg(StudyRecordCount());
}

TRecordButtons TEntrySession::Buttons() const
{
    const int records = StudyRecordCount();
    TRecordButtons buttons;
    buttons.First = buttons.Previous = m_shownRecord > 0;
    buttons.Next = buttons.Last = m_shownRecord < records - 1;
    buttons.NewRecord = buttons.Delete = m_shownRecord != records;
    buttons.SearchAgain = m_searchAgainEnabled;
    return buttons;
}

bool TEntrySession::LoadRecord(int record)
{
    if (!m_open)
        return false;
    TBusyGuard busy(*this);
    const int records = StudyRecordCount();
    record = std::clamp(record, 0, records);
    m_loadedTexts.assign(std::size_t(m_rows.Count()), QString());
    m_unstoredRows.assign(std::size_t(m_rows.Count()), false);
    m_unacceptedFragments.assign(std::size_t(m_rows.Count()), std::nullopt);
    try {
        for (int i = 0; i < m_rows.Count(); ++i) {
            TLin *row = Row(i);
            if (row->Variable < 0)
                continue;
            if (record == records) {
                const TVariable *v = VariableAt(row->Variable);
                row->Text = v ? v->GetDefaultValue() : QString();
            } else {
                row->Text = LoadedRowText(record, row->Variable);
            }
            m_loadedTexts[std::size_t(i)] = row->Text;
        }
    } catch (const std::exception &) {
        ReportInternalError(5);
    }
    m_shownRecord = record;
    // The values a combo collected belong to the record they were keyed in.
    m_combo.Clear();
    for (int i = 0; i < m_rows.Count(); ++i)
        CollectComboValue(i);
    m_rowsKeyed = 0;
    m_waitingAtEnd = false;
    m_filterFired = false;
    m_filteredVariable = -1;
    m_currentRow = -1;
    MakeCurrent(FirstEntryRow());
    return true;
}

bool TEntrySession::StoreRecord()
{
    if (!m_open)
        return false;
    TBusyGuard busy(*this);
    const int records = StudyRecordCount();
    const bool appending = m_shownRecord >= records;
    // The recording date and time of a store are one moment of the recording kinds' clock.
    const vexaldrin::TDateTime moment = RecordingClockNow();
    const TScopedRecordingClock clock([moment] { return moment; });
    if (appending) {
        int appended = -1;
        try {
            appended = StudyAppendRecord(false);
        } catch (const std::exception &) {
            ReportInternalError(0);
        }
        if (appended < 0 || StudyRecordCount() <= records) {
            ErrorBox(
                Translate(QStringLiteral("No hay memoria para guardar un nuevo registro de datos")),
                Translate(QStringLiteral("Guardar registro de datos")));
            return false;
        }
        m_shownRecord = records;
    }
    const std::size_t rowCount = std::size_t(m_rows.Count());
    m_loadedTexts.resize(rowCount);
    m_unstoredRows.resize(rowCount, false);
    m_unacceptedFragments.resize(rowCount);
    std::vector<int> written;
    try {
        bool wrote = appending;
        for (int i = 0; i < m_rows.Count(); ++i) {
            const TLin *row = m_rows.At(i);
            if (row->Variable < 0 || (!appending && row->Text == m_loadedTexts[std::size_t(i)]))
                continue;
            // Every row is written as it stands, a value refused while keying too: the study's
            // cell writer keeps what its column can hold. A text it cannot read (a number that
            // is none) leaves that cell as it was, and so does a date or time the acceptance
            // never took whole (the cell writer would read "12/" as some date); the other rows
            // are stored all the same.
            bool kept = false;
            if (IsValidKeyedText(row->Text, VariableAt(row->Variable)) &&
                !RowHoldsUnacceptedDateOrTime(i)) {
                try {
                    StudySetCellText(m_shownRecord, row->Variable, row->Text);
                    kept = true;
                } catch (const vexaldrin::EConvertError &) {
                    // The cell keeps its value.
                }
            }
            m_unstoredRows[std::size_t(i)] = !kept;
            written.push_back(i);
            wrote = true;
        }
        if (wrote)
            StampSystemFilledVariables(m_shownRecord, appending);
    } catch (const std::exception &) {
        ReportInternalError(1);
        return false;
    }
    // The rows show what the study now holds: a value it could not keep gives way to the stored
    // one (the row counts as typed and not stored until the record is left or stored again).
    const int current = m_currentRow;
    const QString currentText = RowText(current);
    for (const int i : written) {
        TLin *row = Row(i);
        try {
            row->Text = LoadedRowText(m_shownRecord, row->Variable);
        } catch (const std::exception &) {
            ReportInternalError(5);
        }
        m_loadedTexts[std::size_t(i)] = row->Text;
        m_unacceptedFragments[std::size_t(i)].reset();
    }
    if (RowText(current) != currentText && !EditorHoldsTypedText())
        SetEditorText(ToKeypad(RowText(current)), true);
    m_combo.Clear();
    ++m_storeCount;
    return true;
}

QString TEntrySession::LoadedRowText(int record, int variable) const
{
    return m_policy.LoadRawText ? StudyCellRawText(record, variable)
                                : StudyCellText(record, variable);
}

bool TEntrySession::RowHoldsUnacceptedDateOrTime(int row) const
{
    const TLin *line = m_rows.At(row);
    if (!line || row >= int(m_unacceptedFragments.size()))
        return false;
    const std::optional<QString> &fragment = m_unacceptedFragments[std::size_t(row)];
    return fragment && *fragment == line->Text;
}

bool TEntrySession::StoreBeforeLeaving()
{
    if (!StoreRecord())
        return false;
    return MayLeaveAfterStore();
}

bool TEntrySession::MayLeaveAfterStore()
{
    const auto unstored = std::find(m_unstoredRows.begin(), m_unstoredRows.end(), true);
    if (unstored == m_unstoredRows.end() || AskToDropTypedValues())
        return true;
    // The operator stays: on the row whose value was not kept.
    MakeCurrent(int(unstored - m_unstoredRows.begin()));
    return false;
}

void TEntrySession::ClearRows()
{
    if (!m_open)
        return;
    try {
        for (int i = 0; i < m_rows.Count(); ++i) {
            TLin *row = Row(i);
            const TVariable *v = VariableAt(row->Variable);
            if (row->Variable >= 0 && !(v && v->ConstantDefault))
                row->Text.clear();
        }
    } catch (const std::exception &) {
        ReportInternalError(2);
    }
    // What a combo collected goes with the rows it was collected for.
    m_combo.KeepOnly([this](int variable) {
        const TVariable *v = VariableAt(variable);
        return v && v->ConstantDefault;
    });
    // The record starts again: what the operator had keyed in it is gone.
    m_rowsKeyed = 0;
    m_unstoredRows.assign(std::size_t(m_rows.Count()), false);
    m_unacceptedFragments.assign(std::size_t(m_rows.Count()), std::nullopt);
    m_currentRow = -1;
    MakeCurrent(FirstEntryRow());
}

void TEntrySession::MoveToRecord(int record)
{
    if (!m_open || Busy())
        return;
    // A stored record is stored first, with the text typed into the editor; a new one is
    // dropped, once the operator agrees.
    const bool stored = m_shownRecord < StudyRecordCount();
    if (stored && !AcceptTypedText(true))
        return;
    TBusyGuard busy(*this);
    if (stored ? !StoreBeforeLeaving() : !AskToDropTypedValues())
        return;
    LoadRecord(record);
    SetStudyCurrentRecord(-1);
}

void TEntrySession::NewRecord()
{
    if (!m_open || Busy() || !AcceptTypedText(true))
        return;
    TBusyGuard busy(*this);
    if (!StoreBeforeLeaving())
        return;
    SetStudyCurrentRecord(-1);
    LoadRecord(StudyRecordCount());
}

void TEntrySession::DeleteRecord()
{
    if (!m_open || Busy() || m_shownRecord >= StudyRecordCount())
        return;
    TBusyGuard busy(*this);
    if (!AskNoFocused(Translate(QStringLiteral("¿ Está seguro que desea borrar el registro ?")),
                      Translate(QStringLiteral("Borrar registro"))))
        return;
    StudyDeleteRecord(m_shownRecord);
    SetStudyModified(true);
    const int records = StudyRecordCount();
    if (m_shownRecord < records)
        LoadRecord(m_shownRecord);
    else if (records == 0)
        LoadRecord(0);
    else
        LoadRecord(m_shownRecord - 1);
}

void TEntrySession::ShowProperties()
{
    if (!m_open || Busy() || CurrentVariable() < 0)
        return;
    TBusyGuard box(*this);
    m_services.ShowVariableProperties(CurrentVariable());
}

void TEntrySession::BackupNow()
{
    // The copy takes the value typed into the editor as Enter would.
    if (!m_open || Busy() || !AcceptTypedText(false))
        return;
    TBusyGuard box(*this);
    m_services.BackupToFloppy();
}

void TEntrySession::Help()
{
    if (!m_open || Busy())
        return;
    TBusyGuard box(*this);
    m_services.ShowHelp(HelpContext);
}

bool TEntrySession::AcceptTypedTextBeforeSearch()
{
    // A search that finds a record stores the stored record shown, typed text and all; a new
    // record is dropped (after asking) and its typed text with it.
    return m_shownRecord >= StudyRecordCount() || AcceptTypedText(true);
}

void TEntrySession::SearchRecords()
{
    if (!m_open || Busy() || !AcceptTypedTextBeforeSearch())
        return;
    TBusyGuard busy(*this);
    TSearchRequest request = m_search;
    bool chosen;
    {
        TBusyGuard box(*this);
        chosen = m_services.AskSearch(request);
    }
    if (!chosen)
        return;
    m_search = request;
    m_search.Start = std::clamp(request.Start, 0, 2);
    Search(m_search.Forward);
    m_searchAgainEnabled = true;
}

void TEntrySession::SearchNext()
{
    if (!m_open || Busy() || !m_searchAgainEnabled || !AcceptTypedTextBeforeSearch())
        return;
    TBusyGuard busy(*this);
    m_search.Start = 1;
    Search(m_search.Forward);
}

void TEntrySession::SearchPrevious()
{
    if (!m_open || Busy() || !m_searchAgainEnabled || !AcceptTypedTextBeforeSearch())
        return;
    TBusyGuard busy(*this);
    m_search.Start = 1;
    Search(!m_search.Forward);
}

void TEntrySession::Search(bool forward)
{
    const int record = FindSelectedRecord(*m_evaluator, m_search, m_shownRecord, forward);
    if (record < 0) {
        InfoBox(Translate(QStringLiteral("No se han encontrado más registros que cumplan la "
                                         "condición")),
                Translate(QStringLiteral("Ir a registro")));
        return;
    }
    if (m_shownRecord < StudyRecordCount() ? StoreBeforeLeaving() : AskToDropTypedValues())
        LoadRecord(record);
}

bool TEntrySession::AcceptAndClose()
{
    if (!m_open || Busy() || !AcceptTypedText(true))
        return false;
    TBusyGuard busy(*this);
    bool anyText = false;
    for (int i = 0; i < m_rows.Count() && !anyText; ++i)
        anyText = m_rows.At(i)->Variable >= 0 && !m_rows.At(i)->Text.isEmpty();
    if (anyText) {
        if (StoreRecord()) {
            if (!MayLeaveAfterStore())
                return false;
        } else if (!AskNoFocused(
                       Translate(QStringLiteral("El registro actual no es correcto\nSi continua no "
                                                "será guardado")) +
                           QLatin1Char('\n') + Translate(QStringLiteral("¿ Desea continuar ?")),
                       Translate(QStringLiteral("Guardar registro")))) {
            return false;
        }
    }
    if (m_policy.AcceptRefreshesSelectionStatus)
        m_services.UpdateSelectionStatus();
    m_closeRequested = true;
    return true;
}

bool TEntrySession::HasTypedValues() const
{
    if (!m_open)
        return false;
    if (std::find(m_unstoredRows.begin(), m_unstoredRows.end(), true) != m_unstoredRows.end())
        return true;
    for (int i = 0; i < m_rows.Count(); ++i) {
        const TLin *row = m_rows.At(i);
        if (row->Variable >= 0 && i < int(m_loadedTexts.size()) && row->Text != m_loadedTexts[std::size_t(i)])
            return true;
    }
    const TLin *current = m_rows.At(m_currentRow);
    return current && current->Variable >= 0 && m_editor.Text != ToKeypad(current->Text);
}

bool TEntrySession::MayCloseWithoutStoring()
{
    return MayDropTypedValues();
}

bool TEntrySession::MayDropTypedValues()
{
    if (!m_open || !HasTypedValues())
        return true;
    if (Busy())
        return false;
    return AskToDropTypedValues();
}

bool TEntrySession::AskToDropTypedValues()
{
    if (!HasTypedValues())
        return true;
    return AskNoFocused(Translate(QStringLiteral("Los datos tecleados en este registro no se han "
                                                 "guardado. ¿Desea salir sin guardarlos?")),
                        FormCaption());
}

// ---- the grid form's combo for text variables with codes ----------------------------------------

bool TEntrySession::IsComboRow(int row) const
{
    const TLin *line = m_rows.At(row);
    const TVariable *v = line ? VariableAt(line->Variable) : nullptr;
    return m_policy.Grid && v && v->GetValueKind() == VarKind::Alfanumerica && v->CodeCount() > 0;
}

bool TEntrySession::ComboRow() const
{
    return IsComboRow(m_currentRow);
}

QStringList TEntrySession::ComboItems() const
{
    const TVariable *v = VariableAt(CurrentVariable());
    return v && ComboRow() ? TComboValues::Items(*v) : QStringList();
}

void TEntrySession::CollectComboValue(int row)
{
    if (IsComboRow(row))
        m_combo.Collect(m_rows.At(row)->Variable, m_rows.At(row)->Text);
}

QString TEntrySession::ComboCodeNames(int row) const
{
    const TLin *line = m_rows.At(row);
    if (!line || !IsComboRow(row) || line->Text.isEmpty())
        return QString();
    return m_shownRecord >= StudyRecordCount() ? m_combo.Collected(line->Variable) : line->Text;
}

void TEntrySession::ComboKey(bool deleteKey)
{
    if (!ComboRow())
        return;
    m_combo.SetDropped(deleteKey);
    if (deleteKey)
        m_combo.ClearValues();
}

bool TEntrySession::AcceptCurrent()
{
    return ComboRow() ? AcceptComboValue() : AcceptValue();
}

bool TEntrySession::AcceptTypedText(bool storeLeftToCaller)
{
    if (!m_open || Busy() || !EditorHoldsTypedText())
        return true;
    const QScopedValueRollback<bool> leftToCaller(m_storeLeftToCaller, storeLeftToCaller);
    const QScopedValueRollback<bool> leaving(m_leaving, true);
    const int row = m_currentRow;
    bool accepted = AcceptCurrent();
    // The combo collects a value at the first Enter; a record being stored takes the list as
    // complete, as the second Enter would.
    if (!accepted && m_waitsForMore && m_currentRow == row && ComboRow())
        accepted = AcceptCurrent();
    return accepted;
}

// Enter in the combo: a value is collected and the combo emptied for the next one; Enter on the
// empty combo finishes with the values collected (or the enter value) through the usual checks.
bool TEntrySession::AcceptComboValue()
{
    if (Busy() || !m_open)
        return false;
    m_arrivedByEnter = true;
    TBusyGuard busy(*this);
    m_waitsForMore = false;
    const int variable = CurrentVariable();
    TLin *row = Row(m_currentRow);
    auto *stored = dynamic_cast<TVariableFisica *>(VariableAt(variable));
    if (!row || !stored)
        return false;
    const TComboEnter enter = m_combo.Enter(variable, m_editor.Text, stored->GetEnterValue(),
                                            [this](const QString &keys) { return ToCode(keys); });
    row->Text = enter.RowText;
    if (enter.Collects) {
        // A value collected by the operator's Enter: the row is keyed.
        ++m_rowsKeyed;
        CollectComboValue(m_currentRow);
        SetEditorText(QString(), false);
        m_waitsForMore = true;
        return false;
    }
    SetEditorText(enter.EditorText, false);
    try {
        return AcceptValueSteps(true);
    } catch (const std::exception &) {
        ReportInternalError(15, true);
        return false;
    }
}
