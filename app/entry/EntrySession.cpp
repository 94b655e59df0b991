// TEntrySession, the record entry engine: loading and storing records, accepting a typed value
// through codes, ranges, jumps, filters and controls, the keys, and the queued requests.

#include "app/entry/EntrySession.h"
#include "app/entry/RuleChecks.h"

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/rules/Salto.h"
#include "model/support/StrUtils.h"
#include "model/study/StudyDefinitions.h"
#include "model/rules/ValueText.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableMultiple.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"

#include <QMetaObject>
#include <QScopedValueRollback>

#include <exception>

using vexaldrin::Translate;

namespace {

// The captions and texts of the boxes, translated each time they are shown.

QString FormCaption()
{
    return Translate(QStringLiteral("Registrar/Modificar datos"));
}

QString EntryCaption()
{
    return Translate(QStringLiteral("Introducir datos"));
}

QString ControlsCaption()
{
    return Translate(QStringLiteral("Controles de variable"));
}

QString JumpsCaption()
{
    return Translate(QStringLiteral("Saltos de variable"));
}

QString EndCaption()
{
    return Translate(QStringLiteral("Final entrevista"));
}

QString StoreCaption()
{
    return Translate(QStringLiteral("Guardar registro de datos"));
}

QString SearchCaption()
{
    return Translate(QStringLiteral("Ir a registro"));
}

QString NotFoundText()
{
    return Translate(QStringLiteral("No se han encontrado más registros que cumplan la condición"));
}

const QString Filtered = QStringLiteral("-");
constexpr int MaxRanges = 2048;

// The kinds the system fills in when a record is appended.
bool IsSystemFilledKind(std::uint8_t kind)
{
    return kind == VarKind::Orden || kind == VarKind::Aleatoria || kind == VarKind::FecGrab ||
           kind == VarKind::HorGrab;
}

// The recording date and time: stamped again by every store.
bool IsRecordingStampKind(std::uint8_t kind)
{
    return kind == VarKind::FecGrab || kind == VarKind::HorGrab;
}

} // namespace

// Counts an acceptance, store or other step of the engine that must not run twice at once;
// queued requests wait until the last one ends.
class TEntrySession::TBusyGuard
{
public:
    explicit TBusyGuard(TEntrySession &session) : m_session(session) { ++m_session.m_chainDepth; }
    ~TBusyGuard()
    {
        --m_session.m_chainDepth;
        m_session.BusyEnded();
    }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;

private:
    TEntrySession &m_session;
};

// Counts a modal box of the engine.
class TEntrySession::TBoxGuard
{
public:
    explicit TBoxGuard(TEntrySession &session) : m_session(session) { ++m_session.m_boxDepth; }
    ~TBoxGuard()
    {
        --m_session.m_boxDepth;
        m_session.BusyEnded();
    }
    TBoxGuard(const TBoxGuard &) = delete;
    TBoxGuard &operator=(const TBoxGuard &) = delete;

private:
    TEntrySession &m_session;
};

TEntrySession::TEntrySession(const TEntryPolicy &policy, TEntryServices &services, QObject *parent)
    : TFormSession(parent), m_policy(policy), m_services(services)
{
}

TEntrySession::~TEntrySession()
{
    Close();
}

// ---- boxes and failures -----------------------------------------------------------------------

void TEntrySession::InfoBox(const QString &text, const QString &caption)
{
    TBoxGuard box(*this);
    ShowInfoBox(text, caption);
}

void TEntrySession::ErrorBox(const QString &text, const QString &caption)
{
    TBoxGuard box(*this);
    ShowErrorBox(text, caption);
}

bool TEntrySession::AskNoFocused(const QString &text, const QString &caption)
{
    TBoxGuard box(*this);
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

int TEntrySession::NextEntryRow(int row) const
{
    for (int i = std::max(row + 1, 0); i < m_rows.Count(); ++i)
        if (!IsSeparator(i))
            return i;
    return -1;
}

int TEntrySession::PreviousEntryRow(int row) const
{
    for (int i = std::min(row, m_rows.Count()) - 1; i >= 0; --i)
        if (!IsSeparator(i))
            return i;
    return -1;
}

int TEntrySession::FirstEntryRow() const
{
    return NextEntryRow(-1);
}

int TEntrySession::LastEntryRow() const
{
    return PreviousEntryRow(m_rows.Count());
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
    m_editor.Text = text;
    m_editor.Caret = int(text.size());
    m_editor.SelectionStart = selectAll ? 0 : int(text.size());
    m_editor.SelectionLength = selectAll ? int(text.size()) : 0;
    m_placedEditorText = text;
}

void TEntrySession::SetTypedEditorText(const QString &text)
{
    const QString placed = m_placedEditorText;
    SetEditorText(text, false);
    m_placedEditorText = placed;
}

bool TEntrySession::EditorHoldsTypedText() const
{
    return m_open && CurrentVariable() >= 0 && m_editor.Text != m_placedEditorText;
}

bool TEntrySession::OperatorKeyedRecord() const
{
    return m_rowsKeyed > 0 || EditorHoldsTypedText();
}

QString TEntrySession::KindName(int variable) const
{
    return StudyVariableKindName(ValueKindOf(variable));
}

QString TEntrySession::QuotedName(int variable, bool blankBeforeClosingQuote) const
{
    const TVariable *v = VariableAt(variable);
    const QString name = v ? v->GetName() : QString();
    return QLatin1Char('"') + name + (blankBeforeClosingQuote ? QStringLiteral(" \"") : QStringLiteral("\""));
}

TKeypadField TEntrySession::KeypadFieldOf(int variable) const
{
    TKeypadField field;
    field.CalcCentre = CalcCentreMode;
    field.PlainShorthand = m_policy.PlainShorthand;
    if (const TVariable *v = VariableAt(variable)) {
        field.ValueKind = v->GetValueKind();
        field.Mode = v->RecordingType;
        field.Variable = v;
    }
    return field;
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
    m_comboValues.clear();
    m_comboDropped = false;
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
                         QuotedName(variable, false) +
                         Translate(QStringLiteral(" no se puede teclear con el teclado numérico")),
                     EntryCaption());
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

int TEntrySession::NextVariableWithRow(int variable) const
{
    const int count = StudyVariableCount();
    int next = variable;
    while (next >= 0 && next < count && m_rows.IndexOfVariable(next) < 0)
        ++next;
    return next;
}

int TEntrySession::ResolveTarget(int variable, const QString &target, bool *ranPast) const
{
    const int count = StudyVariableCount();
    if (ranPast)
        *ranPast = false;
    int resolved;
    if (target == QLatin1String("?")) {
        resolved = variable + 1;
    } else if (target == QLatin1String("$")) {
        const TVariable *own = VariableAt(variable);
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
    if (resolved >= count)
        return resolved;
    // A next variable that nobody keys (computed or filled by the system) means the next one
    // that is keyed, or the end of the interview.
    const int keyed = NextVariableWithRow(resolved);
    if (ranPast)
        *ranPast = keyed >= count;
    return keyed;
}

// The filters of the row just reached; true when one applied and the row was filtered.
bool TEntrySession::RunFilters(int row)
{
    const int variable = m_rows.At(row) ? m_rows.At(row)->Variable : -1;
    auto *stored = dynamic_cast<TVariableFisica *>(VariableAt(variable));
    if (!stored || !m_arrivedByEnter || !stored->Filters() || stored->Filters()->Count() == 0)
        return false;
    const int count = StudyVariableCount();
    int target = -1;
    try {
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
            const QString &text = filter->Target();
            int candidate;
            if (text.isEmpty()) {
                InfoBox(FilterEndsInterviewText(*filter), EndCaption());
                candidate = count;
            } else {
                candidate = ResolveTarget(variable, text);
            }
            if (candidate >= 0 && candidate > variable) {
                // Only a filter that applies lets the row's controls be skipped.
                m_filterFired = true;
                m_filteredVariable = variable;
                target = candidate;
                break;
            }
        }
    } catch (const std::exception &) {
        ReportInternalError(8);
        return false;
    }
    if (target < 0)
        return false;
    Row(row)->Text = Filtered;
    SetStudyModified(true);
    const int lastVariable = m_rows.Count() ? m_rows.At(LastEntryRow())->Variable : -1;
    if (target >= count || lastVariable < target) {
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

// ---- the acceptance chain ----------------------------------------------------------------------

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
    TVariable *v = VariableAt(variable);
    TLin *row = Row(m_currentRow);
    if (!v || !row)
        return false;
    if (byOperator)
        ++m_rowsKeyed;
    const std::size_t rowIndex = std::size_t(m_currentRow);
    m_unacceptedFragments.resize(std::size_t(m_rows.Count()));
    const TKeypadField field = KeypadFieldOf(variable);
    const std::uint8_t valueKind = v->GetValueKind();
    const bool keypad = v->RecordingType == 1 || v->RecordingType == 2;
    const bool dateOrTime = valueKind == VarKind::Fecha || valueKind == VarKind::Hora ||
                            valueKind == VarKind::FechaHora;
    const QString sep = TMisc::GetListSeparator();
    // Until the syntax is passed, a date or time left in the row is a fragment the store must
    // not read as a value.
    bool syntaxPassed = false;
    auto stop = [&](const QString &editorText) {
        if (dateOrTime && !syntaxPassed)
            m_unacceptedFragments[rowIndex] = row->Text;
        SetEditorText(editorText, false);
        return false;
    };
    auto waitForMore = [&](const QString &editorText) {
        stop(editorText);
        m_waitsForMore = true;
        return false;
    };
    auto m1 = [&](const QString &text) {
        ErrorBox(Translate(QStringLiteral("La entrada de datos \"")) + text +
                     Translate(QStringLiteral("\" de la variable\n")) +
                     QuotedName(variable, m_policy.BlankAfterNameInMessages) +
                     Translate(QStringLiteral(" de tipo ")) + KindName(variable) +
                     Translate(QStringLiteral(" es incorrecta")),
                 EntryCaption());
    };

    // 1-3: the text as typed, its enter value, and the row's code text.
    const QString typed = m_editor.Text;
    QString text = typed;
    if (m_policy.TrimTypedValue)
        TrimRightInPlace(text);
    if (text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    if (text.isEmpty())
        if (auto *stored = dynamic_cast<TVariableFisica *>(v))
            text = stored->GetEnterValue();
    const TKeypadResult firstCode = KeypadToCode(field, text);
    row->Text = firstCode.Ok ? firstCode.Text : text;
    if (!firstCode.Ok) {
        m1(typed);
        return stop(typed);
    }

    // 4: a multiple response is completed item by item.
    if (valueKind == VarKind::Multiple && !text.isEmpty() && text != QLatin1String("&") &&
        (v->RecordingType == 2 || text != QLatin1String("+"))) {
        const bool normalise = m_policy.NormaliseListsInCalcCentre
                                   ? !(CalcCentreMode && v->RecordingType != 0)
                                   : !CalcCentreMode;
        if (!CompleteMultipleResponse(text, sep, normalise))
            return waitForMore(text);
        if (m_policy.PlainShorthand && v->RecordingType == 0) {
            const TKeypadResult shorthand = KeypadToCode(field, text);
            if (!shorthand.Ok) {
                ReportInternalError(24);
                m1(typed);
                return stop(typed);
            }
            text = shorthand.Text;
            SetEditorText(text, false);
        }
    }

    // 5-6: dates and times typed compactly are completed, or wait for their next part.
    const TDateTimeCompletion dateTime =
        CompleteKeyedDateTime(text, valueKind, TDateTimeKeying::CompactFormsAndTimes);
    if (dateTime == TDateTimeCompletion::WaitsForNextPart)
        return waitForMore(text);
    const bool dateTimeRefused = dateTime == TDateTimeCompletion::Refused;

    // 7-8: syntax.
    try {
        if (keypad) {
            const bool syntaxOk = KeypadSyntaxOk(field, text);
            const TKeypadResult code = KeypadToCode(field, text);
            if (!code.Ok) {
                m1(typed);
                return stop(typed);
            }
            if (valueKind == VarKind::Multiple) {
                if (!syntaxOk) {
                    m1(typed);
                    return stop(typed);
                }
                text = code.Text;
                const auto *multiple = dynamic_cast<const TVariableMultiple *>(v);
                const QString kept = multiple ? multiple->KeepDefinedCodes(text) : text;
                if (kept != text) {
                    m1(text);
                    return stop(CodeToKeypad(field, kept).Text);
                }
            } else {
                if (!syntaxOk || dateTimeRefused) {
                    m1(typed);
                    return stop(typed);
                }
                text = code.Text;
            }
        } else if (dateTimeRefused || !IsValidKeyedText(text, VariableAt(variable))) {
            m1(text);
            return stop(CodeToKeypad(field, text).Text);
        }
    } catch (const std::exception &) {
        ReportInternalError(12, true);
        return stop(typed);
    }
    syntaxPassed = true;
    m_unacceptedFragments[rowIndex].reset();

    // 9-11: allowed values and undefined codes.
    try {
        if (!Valores(variable, text))
            return stop(CodeToKeypad(field, text).Text);
        // The code text as the keypad gives it back: sorted, each code once.
        const QString keypadText = CodeToKeypad(field, text).Text;
        SetEditorText(keypadText, false);
        text = KeypadToCode(field, keypadText).Text;
        if ((m_policy.UndefinedCodesEveryMode || v->RecordingType == 0) &&
            !CheckUndefinedCodes(variable, text))
            return stop(m_editor.Text);
    } catch (const std::exception &) {
        ReportInternalError(13, true);
        return stop(m_editor.Text);
    }

    // 12-13: times in full; the completed value is in the row before the rules read it.
    if (valueKind == VarKind::Hora && !IsEmptyOrSign(text))
        NormalizeTimeText(text);
    SetEditorText(CodeToKeypad(field, text).Text, false);
    row->Text = text;

    // 14: controls, unless a filter of this row has just fired.
    if (!(m_filterFired && m_filteredVariable == variable)) {
        bool passed = false;
        try {
            passed = CheckControls(variable);
        } catch (const std::exception &) {
            ReportInternalError(14, true);
        }
        if (!passed)
            return stop(m_editor.Text);
    }
    m_filterFired = false;
    m_filteredVariable = -1;

    // 15-16: jumps and the required mark.
    QString message;
    int target = -1;
    try {
        target = EvaluateJumps(variable, message);
        if (target >= 0 && RequiredValueMissing(variable, text))
            return stop(m_editor.Text);
    } catch (const std::exception &) {
        ReportInternalError(15, true);
        target = -1;
    }
    if (target < 0)
        return stop(m_editor.Text);

    // 17-19: keep the value and go on.
    row->Text = text;
    SetStudyModified(true);
    ++m_completedAcceptances;
    const int count = StudyVariableCount();
    const int lastVariable = m_rows.At(LastEntryRow())->Variable;
    if (target != count && lastVariable >= target) {
        AdvanceTo(target);
        return true;
    }
    // Only an interview that ends before the last row says so: the computed and system-filled
    // variables that often follow the last keyed one are no rows to skip.
    if (m_currentRow != LastEntryRow())
        InfoBox(message.isEmpty() ? m_policy.EndOfInterviewText : message, EndCaption());
    EndInterview();
    return true;
}

bool TEntrySession::CheckUndefinedCodes(int variable, const QString &text)
{
    TVariable *v = VariableAt(variable);
    const std::optional<QString> lacking =
        UndefinedCodeValues(*v, text, m_policy.SpecialCodeTextsDefined);
    if (!lacking)
        return true;
    const QString &undefined = *lacking;
    const int mode = UndefinedCodeMode(v);
    const QString kind = KindName(variable);
    const bool categorical = v->GetValueKind() == VarKind::CatNom;
    // The page form quotes the whole list of a multiple response.
    const QString quoted = !m_policy.Grid && !categorical ? text : undefined;
    const QString head = Translate(QStringLiteral("El código \"")) + quoted +
                         Translate(QStringLiteral("\" de la variable\n"));
    if (mode == 0) {
        if (m_policy.Grid && !categorical)
            ErrorBox(Translate(QStringLiteral("El(los) código(s)  \"")) + undefined +
                         Translate(QStringLiteral("\" de la variable\n")) +
                         QuotedName(variable, false) + Translate(QStringLiteral(" de tipo ")) +
                         kind + Translate(QStringLiteral(" no está(n) definido(s)")),
                     EntryCaption());
        else
            ErrorBox(head + QuotedName(variable, !m_policy.Grid && categorical) +
                         Translate(QStringLiteral(" de tipo ")) + kind +
                         Translate(QStringLiteral(" no está definido")),
                     EntryCaption());
        return false;
    }
    if (m_policy.UndefinedCodeDialog) {
        bool accepted;
        {
            TBoxGuard box(*this);
            accepted = m_services.AskUndefinedCode(mode, QLatin1Char('"') + undefined + QLatin1Char('"'),
                                                   QuotedName(variable, false), kind);
        }
        if (!accepted)
            return false;
        if (mode == 2)
            AddUndefinedCodes(variable, undefined, true);
        return true;
    }
    if (mode == 1) {
        InfoBox(
            head + (categorical ? QStringLiteral(" ") : QString()) + QuotedName(variable, false) +
                Translate(QStringLiteral(" de tipo ")) + kind + QLatin1Char('\r') +
                Translate(QStringLiteral("será aceptado pero no añadido a la lista de códigos.")),
            EntryCaption());
        return true;
    }
    if (!AskNoFocused(
            head + QuotedName(variable, false) + Translate(QStringLiteral(" de tipo ")) + kind +
                QLatin1Char('\r') +
                Translate(QStringLiteral("no está definido. ¿ Desea aceptar y añadirlo ?")),
            EntryCaption()))
        return false;
    AddUndefinedCodes(variable, undefined, m_policy.OneCodeForUndefinedValues || categorical);
    return true;
}

bool TEntrySession::Valores(int variable, const QString &text)
{
    const TVariable *v = VariableAt(variable);
    if (!v || v->GetValuesText().isEmpty() || IsEmptyOrSign(text))
        return true;
    const std::uint8_t kind = v->GetValueKind();
    const QString &values = v->GetValuesText();
    int pos = 1;
    int count = MaxRanges;
    bool read = true;
    bool inside = false;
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
                inside = vexaldrin::TryStrToInt(text, integer) && inRange(integer);
                break;
            case VarKind::NumMet: inside = vexaldrin::TryStrToFloat(text, value) && inRange(value); break;
            case VarKind::Fecha: inside = vexaldrin::TryStrToDate(text, when) && inRange(when); break;
            case VarKind::Hora: inside = vexaldrin::TryStrToTime(text, when) && inRange(when); break;
            case VarKind::Multiple: {
                int listPos = 1;
                int listCount = MaxRanges;
                std::vector<double> numbers;
                inside = TEvaluador::ScanIntegerList(text, listPos, listCount, numbers);
                for (double number : numbers)
                    inside = inside && inRange(number);
                break;
            }
            default: inside = true; break;
            }
        }
    } else {
        return true;
    }
    if (!read) {
        ErrorBox(Translate(QStringLiteral("Valores de la variable ")) + v->GetName() +
                     Translate(QStringLiteral(" incorrectos")),
                 FormCaption());
        return false;
    }
    if (inside)
        return true;
    if (kind != VarKind::NumMet && kind != VarKind::NumOrd)
        return true;
    if (m_policy.AllowedValuesBeep)
        m_services.MessageBeep();
    InfoBox(Translate(QStringLiteral("Valor no permitido")), Translate(QStringLiteral("Aviso")));
    return false;
}

bool TEntrySession::CheckControls(int variable)
{
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    if (!stored || !stored->Controls())
        return true;
    const QString name = QuotedName(variable, false);
    for (int i = 0; i < stored->Controls()->Count(); ++i) {
        const TControl *control = stored->Controls()->GetItem(i);
        bool holds = false;
        bool evaluated = false;
        try {
            evaluated = CheckStoredCondition(control->Bytes(), holds);
        } catch (const std::exception &) {
            // A failure never lets the value through.
            ReportInternalError(19, true);
            return false;
        }
        if (!evaluated) {
            ErrorBox(WrongControlText(i, *control, name), ControlsCaption());
            return false;
        }
        if (!holds)
            continue;
        if (m_policy.ControlBeepAndHeader)
            m_services.MessageBeep();
        const QString header = ControlHoldsText(i, *control, name);
        const QString &message = control->Message();
        const bool alone = !m_policy.ControlBeepAndHeader && !message.isEmpty();
        if (control->IsWarning != 0) {
            const QString text =
                alone
                    ? message + QLatin1Char('\n') + Translate(QStringLiteral("¿ Desea continuar ?"))
                    : header + QLatin1Char('\n') +
                          (message.isEmpty() ? QString() : message + QLatin1Char('\n')) +
                          Translate(QStringLiteral("¿ Desea continuar ?"));
            return AskNoFocused(text, ControlsCaption());
        }
        InfoBox(alone ? message
                      : header + QLatin1Char('\n') +
                            Translate(QStringLiteral("No se puede continuar")) +
                            (message.isEmpty() ? QString() : QLatin1Char('\n') + message),
                ControlsCaption());
        return false;
    }
    return true;
}

int TEntrySession::EvaluateJumps(int variable, QString &message)
{
    message.clear();
    const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(variable));
    const int count = StudyVariableCount();
    const QString name = QuotedName(variable, false);
    if (stored && stored->Jumps()) {
        for (int i = 0; i < stored->Jumps()->Count(); ++i) {
            const TSalto *jump = stored->Jumps()->GetItem(i);
            const QString &t = jump->Target();
            const bool last = variable == count - 1;
            int target = count;
            if (!t.isEmpty() && !(t == QLatin1String("?") && last)) {
                bool ranPast = false;
                target = ResolveTarget(variable, t, &ranPast);
                const std::uint8_t kind = target >= 0 && target < count ? ValueKindOf(target) : 0;
                if (!ranPast && (target < variable || target >= count ||
                                 kind == VarKind::ExpAri || kind == VarKind::Virtual)) {
                    ErrorBox(WrongJumpTargetText(i, name), JumpsCaption());
                    return -1;
                }
            }
            bool holds = false;
            bool evaluated = false;
            try {
                evaluated = CheckStoredCondition(jump->Bytes(), holds);
            } catch (const std::exception &) {
                // A failure never lets the value through.
                ReportInternalError(20, true);
                return -1;
            }
            if (!evaluated) {
                ErrorBox(WrongJumpText(i, *jump, name), JumpsCaption());
                return -1;
            }
            if (target == count)
                message = jump->Message();
            if (holds)
                return target;
        }
    }
    return NextKeyedVariable(variable, count, m_policy.NextVariableBelowNine,
                             [this](int next) { return ValueKindOf(next); });
}

bool TEntrySession::RequiredValueMissing(int variable, const QString &text)
{
    const TVariable *v = VariableAt(variable);
    if (!v || v->CarriedFlag2 != 1)
        return false;
    // Only the empty text and the special answers are missing: any value the codes hold (a
    // list, a coded range, a keypad code) is there.
    bool missing = false;
    if (v->CodeCount() > 0 || v->GetValueKind() == VarKind::NumMet ||
        v->GetValueKind() == VarKind::NumOrd)
        missing = IsEmptyOrSign(text);
    if (!missing)
        return false;
    ErrorBox(
        Translate(
            QStringLiteral(
                "La variable %1 ha sido marcada como Imprescindible por lo que debe ser grabada"))
            .arg(v->GetName()),
        FormCaption());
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
    const TVariable *v = VariableAt(CurrentVariable());
    if (!v || v->RecordingType != 0 || v->RecordingField < 1 || text.startsWith(QLatin1Char('*')))
        return;
    QString counted = text;
    if (v->GetValueKind() == VarKind::Multiple) {
        const QString sep = m_policy.AutoEnterAfterListSeparator ? TMisc::GetListSeparator()
                                                                 : QStringLiteral(";");
        const int at = int(text.lastIndexOf(sep));
        if (at >= 0)
            counted = text.mid(at + sep.size());
    }
    if (counted.size() == v->RecordingField)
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
            m_comboDropped = true;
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
                m_comboValues.clear();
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
            TBoxGuard box(*this);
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
    m_comboValues.clear();
    m_comboDropped = false;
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
                StoreCaption());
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
        for (int v = 0; wrote && v < StudyVariableCount(); ++v) {
            const std::uint8_t kind = OwnKindOf(v);
            // The record order and the random number are given once, when the record is new (a
            // column the append itself grew has its value already: an order would count twice);
            // the recording date and time are those of the last store.
            const auto *stored = dynamic_cast<const TVariableFisica *>(VariableAt(v));
            const bool filledByAppend = stored && stored->RecordCount() > m_shownRecord;
            if (IsRecordingStampKind(kind) ||
                (appending && IsSystemFilledKind(kind) && !filledByAppend))
                StudySetCellText(m_shownRecord, v, QString());
        }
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
    m_comboValues.clear();
    m_comboDropped = false;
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
    std::erase_if(m_comboValues, [this](const auto &entry) {
        const TVariable *v = VariableAt(entry.first);
        return !(v && v->ConstantDefault);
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

void TEntrySession::FirstRecord()
{
    MoveToRecord(0);
}

void TEntrySession::PreviousRecord()
{
    MoveToRecord(m_shownRecord - 1);
}

void TEntrySession::NextRecord()
{
    MoveToRecord(m_shownRecord + 1);
}

void TEntrySession::LastRecord()
{
    MoveToRecord(StudyRecordCount() - 1);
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
    TBoxGuard box(*this);
    m_services.ShowVariableProperties(CurrentVariable());
}

void TEntrySession::BackupNow()
{
    // The copy takes the value typed into the editor as Enter would.
    if (!m_open || Busy() || !AcceptTypedText(false))
        return;
    TBoxGuard box(*this);
    m_services.BackupToFloppy();
}

void TEntrySession::Help()
{
    if (!m_open || Busy())
        return;
    TBoxGuard box(*this);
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
        TBoxGuard box(*this);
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
    // Every way out puts the current record back to none, so that conditions read the rows.
    struct TRecordToNone
    {
        ~TRecordToNone() { SetStudyCurrentRecord(-1); }
    } toNone;
    auto notFound = [this] { InfoBox(NotFoundText(), SearchCaption()); };
    bool found;
    if (m_search.Start == 0) {
        found = StudyFirstSelectedRecord();
    } else if (m_search.Start == 2) {
        found = StudyLastSelectedRecord();
    } else {
        SetStudyCurrentRecord(std::min(m_shownRecord, StudyRecordCount()));
        found = forward ? StudyNextSelectedRecord() : StudyPriorSelectedRecord();
    }
    while (found) {
        bool holds = false;
        bool evaluated = false;
        try {
            evaluated = m_evaluator->EvaluateCondition(m_search.Condition, holds, 2);
        } catch (const std::exception &) {
            evaluated = false;
        }
        if (evaluated && holds) {
            const int record = StudyCurrentRecord();
            if (m_shownRecord < StudyRecordCount() ? !StoreBeforeLeaving() : !AskToDropTypedValues())
                return;
            LoadRecord(record);
            return;
        }
        found = forward ? StudyNextSelectedRecord() : StudyPriorSelectedRecord();
    }
    notFound();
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
    QStringList items;
    const TVariable *v = VariableAt(CurrentVariable());
    if (!v || !ComboRow())
        return items;
    const QString separator = TMisc::GetListSeparator();
    for (int i = 0; i < v->CodeCount(); ++i) {
        QString text = v->GetCodeText(i);
        text.remove(QLatin1Char('"'));
        for (const QString &piece : separator.isEmpty() ? QStringList{text} : text.split(separator))
            if (!items.contains(piece))
                items.append(piece);
    }
    return items;
}

QString TEntrySession::CollectedValues(int variable) const
{
    QStringList values;
    for (const auto &[owner, value] : m_comboValues)
        if (owner == variable)
            values.append(value);
    return values.join(QLatin1Char(';'));
}

void TEntrySession::CollectComboValue(int row)
{
    if (!IsComboRow(row))
        return;
    const TLin *line = m_rows.At(row);
    const QString &text = line->Text;
    auto add = [&](const QString &value) {
        if (value.isEmpty())
            return;
        for (const auto &[owner, held] : m_comboValues)
            if (owner == line->Variable && held == value)
                return;
        m_comboValues.emplace_back(line->Variable, value);
    };
    if (!text.contains(QLatin1Char(';'))) {
        add(text);
    } else if (m_entryMode == 0 && !m_comboDropped) {
        // Correcting a stored record: its list of values is collected again value by value.
        const QString separator = TMisc::GetListSeparator();
        for (const QString &value : separator.isEmpty() ? QStringList{text} : text.split(separator))
            add(value);
    }
}

QString TEntrySession::ComboCodeNames(int row) const
{
    const TLin *line = m_rows.At(row);
    if (!line || !IsComboRow(row) || line->Text.isEmpty())
        return QString();
    return m_shownRecord >= StudyRecordCount() ? CollectedValues(line->Variable) : line->Text;
}

void TEntrySession::ComboKey(bool deleteKey)
{
    if (!ComboRow())
        return;
    m_comboDropped = deleteKey;
    if (deleteKey)
        m_comboValues.clear();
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
    const int row = m_currentRow;
    bool accepted = AcceptCurrent();
    // A list keyed item by item waits for its next item after the first Enter; a record being
    // stored takes it as complete, as the second Enter would.
    const bool list = ValueKindOf(CurrentVariable()) == VarKind::Multiple || ComboRow();
    if (!accepted && m_waitsForMore && m_currentRow == row && list)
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
    QString text = m_editor.Text;
    TrimRightInPlace(text);
    if (text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    const QString separator = TMisc::GetListSeparator();
    const QString collected = CollectedValues(variable);
    // The list separator alone finishes the list: after an empty Enter on collected values, or
    // typed (or given by the enter value) when there are none; so does an empty Enter with
    // neither collected values nor an enter value.
    bool useCollected = false;
    if (!text.isEmpty()) {
        row->Text = ToCode(text);
    } else if (!collected.isEmpty()) {
        row->Text = collected;
        useCollected = true;
        text = separator;
    } else {
        text = stored->GetEnterValue();
        row->Text = ToCode(text);
        // Nothing collected and nothing to take: the empty answer is final, so that an empty
        // Enter never leaves the user on the row.
        if (text.isEmpty())
            text = separator;
    }
    if (text != separator) {
        // A value collected by the operator's Enter: the row is keyed.
        ++m_rowsKeyed;
        CollectComboValue(m_currentRow);
        SetEditorText(QString(), false);
        m_waitsForMore = true;
        return false;
    }
    // The checks read the values the row will hold.
    SetEditorText(useCollected ? collected : QString(), false);
    try {
        return AcceptValueSteps(true);
    } catch (const std::exception &) {
        ReportInternalError(15, true);
        return false;
    }
}
