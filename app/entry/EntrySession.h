#pragma once

// TEntrySession, the record entry engine: the rows of the record being keyed, the keys, and moving
// between, storing and searching records; typed values go through the acceptance pipeline.

#include "app/entry/Acceptance.h"
#include "app/entry/ComboValues.h"
#include "app/entry/EntryPolicy.h"
#include "app/entry/EntryServices.h"
#include "app/entry/FormSession.h"
#include "app/entry/KeypadCodes.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Lin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TEvaluador;
class TVariable;

// One record entry session over the current study: the rows of the record being keyed, the keys,
// and loading, storing, moving between, deleting and searching records; every way a typed value
// is taken runs the acceptance pipeline (`TAcceptance`). The forms forward keys and edits to it
// and draw what it holds. Requests that must run after the event that caused them (begin editing
// a row, caret to the end, keypad column) are queued calls, merged, and held back while an
// acceptance or a box is running.
class TEntrySession : public TFormSession
{
    Q_OBJECT

public:
    TEntrySession(const TEntryPolicy &policy, TEntryServices &services,
                  QObject *parent = nullptr);
    ~TEntrySession() override;

    // Opens on the record (the record count for a new one): clears the record filter, makes
    // the rows and loads the record. False, with a message, when no variable is keyed.
    bool Open(int record);
    // Frees the rows; record -1 no longer reads them.
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool CloseRequested() const { return m_closeRequested; }

    // --- what the form draws ---
    const TEntryLines &Rows() const { return m_rows; }
    int RowCount() const override { return m_rows.Count(); }
    int RowVariable(int row) const override;
    QString RowText(int row) const override;
    QString Caption() const override
    {
        return vexaldrin::Translate(QStringLiteral("Registrar/Modificar datos"));
    }
    void ReloadRecord() override { LoadRecord(m_shownRecord); }
    int CurrentRow() const override { return m_currentRow; }
    // The variable of the current row, -1 when none.
    int CurrentVariable() const override;
    int ShownRecord() const { return m_shownRecord; }
    QString RecordNumberText() const override;
    TRecordButtons Buttons() const override;
    const TEntryEditor &Editor() const override { return m_editor; }
    bool KeypadColumnVisible() const override { return m_keypadColumnVisible; }
    QString KeypadColumnLabel() const override { return m_keypadColumnLabel; }
    const TEntryPolicy &Policy() const { return m_policy; }
    // The page form's layout; Alt+Down needs a layout other than 0 there.
    void SetLayout(int layout) override { m_layout = layout; }
    // The main window's copy of the column-code switch: numbered internal errors and the
    // button "Guadar ahora".
    void SetMainWindowCalcCentre(bool on) { m_mainWindowCalcCentre = on; }
    bool BackupButtonVisible() const override { return m_mainWindowCalcCentre; }

    // --- from the form (typed text may be taken by the automatic Enter) ---
    void SelectRow(int row) override;
    bool KeyPressed(TEntryKey key) override;
    TTypedCharacter CharacterTyped(QChar c) override;
    void EditorTextTyped(const QString &text, int caret = -1) override;
    void EditorSelectionChanged(int caret, int selectionStart, int selectionLength) override;

    // --- the queued requests ---
    void PostBeginRowEditing() override;
    // Runs the queued requests now, unless an acceptance or a box is running.
    void RunPendingRequests() override;
    bool HasPendingRequests() const;

    // --- operations of the buttons ---
    bool AcceptValue();
    bool LoadRecord(int record);
    bool StoreRecord();
    void ClearRows();
    void FirstRecord() override { MoveToRecord(0); }
    void PreviousRecord() override { MoveToRecord(m_shownRecord - 1); }
    void NextRecord() override { MoveToRecord(m_shownRecord + 1); }
    void LastRecord() override { MoveToRecord(StudyRecordCount() - 1); }
    void NewRecord() override;
    void DeleteRecord() override;
    void ShowProperties() override;
    void SearchRecords() override;
    void SearchNext() override;
    void SearchPrevious() override;
    void BackupNow() override;
    void Help() override;
    // "&Aceptar": true when the form may close.
    bool AcceptAndClose() override;
    // With values typed into the shown record since it was loaded or stored, asks whether to
    // leave without them (No keeps the form open).
    bool MayCloseWithoutStoring() override;
    // The same question before the typed values are dropped otherwise (leaving the new record,
    // the page built anew).
    bool MayDropTypedValues() override;
    // Values typed since the shown record was loaded or stored: a row that changed, a row the
    // last store could not keep, or a text typed into the editor and not yet accepted.
    bool HasTypedValues() const;
    // The editor holds text the operator typed (or pasted, or chose in the code list) that the
    // acceptance has not yet taken.
    bool EditorHoldsTypedText() const;
    // The operator keyed something into the shown record: a row taken through the acceptance by
    // the operator's Enter (not a row that accepted itself on arrival), or text typed into the
    // editor. A record nobody keyed is never stored by itself.
    bool OperatorKeyedRecord() const;

    // --- the grid form's combo for text variables with codes ---
    // Whether the row (the current one) is typed in the combo that collects several values.
    bool IsComboRow(int row) const override;
    bool ComboRow() const override;
    // The values the combo offers: each code's value text without quotes, split at the list
    // separator, each once.
    QStringList ComboItems() const override;
    // What the code-name column shows for a combo row: the values collected on a new record,
    // the row text on a stored one.
    QString ComboCodeNames(int row) const override;
    // A key pressed in the combo: Delete drops every collected value.
    void ComboKey(bool deleteKey) override;
    // 1 when the form was opened for new records, 0 for correcting stored ones.
    void SetEntryMode(int mode) override { m_combo.SetEntryMode(mode); }

    // The keypad conversions for the current row's variable.
    TKeypadField KeypadFieldOf(int variable) const;
    QString ToCode(const QString &keypadText) const;
    QString ToKeypad(const QString &codeText) const;

    // Times the acceptance ran to its end and stores made, for tests.
    int CompletedAcceptances() const { return m_completedAcceptances; }
    int StoreCount() const { return m_storeCount; }

    static constexpr int HelpContext = 1024;

private:
    class TBusyGuard;

    bool Busy() const { return m_busyDepth > 0; }
    void ScheduleDispatch();
    void BusyEnded();

    // The boxes of the engine, each counted as a modal box.
    void InfoBox(const QString &text, const QString &caption);
    void ErrorBox(const QString &text, const QString &caption);
    bool AskNoFocused(const QString &text, const QString &caption);
    // A failure inside a step: numbered error box (grid form) or a beep (page form).
    void ReportInternalError(int number, bool valueRefused = false);
    bool HandleKey(TEntryKey key);

    TVariable *VariableAt(int variable) const;
    std::uint8_t ValueKindOf(int variable) const;
    std::uint8_t OwnKindOf(int variable) const;
    TLin *Row(int row) { return m_rows.At(row); }
    bool IsSeparator(int row) const;
    int NearestEntryRow(int row, int step) const;
    int FirstEntryRow() const { return NearestEntryRow(-1, 1); }
    int LastEntryRow() const { return NearestEntryRow(m_rows.Count(), -1); }
    int NextEntryRow(int row) const { return NearestEntryRow(row, 1); }
    int PreviousEntryRow(int row) const { return NearestEntryRow(row, -1); }
    void MakeCurrent(int row);
    void SetEditorText(const QString &text, bool selectAll);

    void BeginRowEditing();
    void MoveCaretToEnd();
    void ShowKeypadColumn();
    // Whether the keypad column indicator shows while the variable's row is edited.
    bool KeypadColumnShownFor(int variable) const;
    // The keypad column indicator follows the caret of a keypad variable's editor as it moves.
    void FollowKeypadColumn();
    bool RunFilters(int row);
    // byOperator: the operator's Enter (or a key taken as one), not a row accepting itself on
    // arrival.
    bool AcceptValueSteps(bool byOperator);
    // Enter on the current row: the combo's chain on a combo row, else the editor's; true when
    // the value was accepted.
    bool AcceptCurrent();
    bool AcceptComboValue();
    // Before the shown record is stored or left: text typed into the editor and not yet
    // accepted goes through the acceptance as Enter takes it (a list typed item by item is
    // taken as complete). False when the acceptance refused it or waits for the rest of a date
    // or time: the editor stays on the row. storeLeftToCaller: an interview the acceptance
    // ends is not stored by it, the caller stores the record.
    bool AcceptTypedText(bool storeLeftToCaller);
    // Stores the shown record before it is left: false when the store failed, or when a row
    // could not be kept and the operator chose to stay (the form goes to that row).
    bool StoreBeforeLeaving();
    // After a store: true when every row was kept, or the operator agrees to leave the values
    // that were not; otherwise the form goes to the first of those rows.
    bool MayLeaveAfterStore();
    // A search stores the stored record it leaves: the typed text is accepted first.
    bool AcceptTypedTextBeforeSearch();
    // The text a stored record's row is loaded with.
    QString LoadedRowText(int record, int variable) const;
    // Whether a row's text is a date or time fragment the acceptance never took as a whole
    // value ("12/" waiting for the rest, a time typed into a date): the store keeps the cell.
    bool RowHoldsUnacceptedDateOrTime(int row) const;
    void CollectComboValue(int row);
    void AdvanceTo(int target);
    void EndInterview();
    void FilterRow(int row);
    void CopyFromPreviousRecord();
    void MoveToRecord(int record);
    // The question before values typed into the shown record are dropped; true without a
    // question when nothing was typed.
    bool AskToDropTypedValues();
    void Search(bool forward);
    // The editor's text as the operator changed it (typing, a Backspace the engine handles, a
    // code chosen in the list): not yet taken by the acceptance.
    void SetTypedEditorText(const QString &text);

    TEntryPolicy m_policy;
    TEntryServices &m_services;
    TAcceptance m_acceptance;
    TEntryLines m_rows;
    std::optional<TActiveEntryLinesScope> m_activeRows;
    std::unique_ptr<TEvaluador> m_evaluator;
    std::vector<QString> m_loadedTexts; // row texts as loaded, to store only what changed
    // Rows whose typed value the last store could not keep: they show the stored value and
    // count as typed values until the record is loaded again or the row is stored.
    std::vector<bool> m_unstoredRows;
    // Per row, the date or time fragment an acceptance left in it without taking it as a value
    // (empty when none).
    std::vector<std::optional<QString>> m_unacceptedFragments;
    TEntryEditor m_editor;
    // The editor's text as the engine last placed it; the operator's typing differs from it.
    QString m_placedEditorText;
    bool m_open = false;
    bool m_closeRequested = false;
    int m_layout = 1;
    bool m_mainWindowCalcCentre = false;

    int m_shownRecord = 0;
    int m_currentRow = -1;
    int m_previousRow = -1;
    bool m_arrivedByEnter = false;
    bool m_filterFired = false;
    int m_filteredVariable = -1;
    bool m_autoEnterOff = false;
    // Rows taken through the acceptance by the operator in the shown record. A record reaches
    // the store at the end of an interview only once the operator keyed it: rows that accept
    // themselves (constant defaults) wait on the last row instead.
    int m_rowsKeyed = 0;
    bool m_waitingAtEnd = false;
    // The last acceptance stopped to wait for the next part of a value (a list item, a date or
    // time part, a value the combo collected), not because it refused the value.
    bool m_waitsForMore = false;
    // An acceptance run before a store: the caller stores the record, not the interview's end.
    bool m_storeLeftToCaller = false;
    // An acceptance run because the row is left (a store, a move, "&Aceptar").
    bool m_leaving = false;
    // The editor holds a list the acceptance completed and waits to go on with.
    bool m_listWaiting = false;
    bool m_keypadColumnVisible = false;
    QString m_keypadColumnLabel;
    TSearchRequest m_search;
    bool m_searchAgainEnabled = false;

    int m_busyDepth = 0;
    bool m_dispatchScheduled = false;
    bool m_pendingBegin = false;
    bool m_pendingCaretToEnd = false;
    bool m_pendingKeypadColumn = false;

    TComboValues m_combo;

    int m_completedAcceptances = 0;
    int m_storeCount = 0;
};
