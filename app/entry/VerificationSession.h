#pragma once

// TVerificationSession, the double-entry verification engine: keying a record again, comparing
// each value with the stored one, and the difference dialog's interface.

#include "app/entry/Acceptance.h"
#include "app/entry/EntryServices.h"
#include "app/entry/EntrySession.h"
#include "app/entry/KeypadCodes.h"
#include "app/entry/VerificationPolicy.h"

#include <QString>

#include <vector>

// The difference dialog: which of the two values a record keeps.
class TVerificationDifferences
{
public:
    virtual ~TVerificationDifferences() = default;
    // True keeps the recorded value, false takes the verification value.
    virtual bool KeepRecorded(const QString &variableName, const QString &kindName,
                              const QString &recorded, const QString &verification) = 0;
};

// One row of a verification form: a page separator (Variable -1, Text its caption) or a
// variable with the text keyed for it. A row not yet keyed in the current record is
// unverified; its text is then the variable's default value. Accepted: the row's text is a
// value the operator keyed and accepted (not one a jump or filter set).
struct TVerificationRow
{
    int Variable = -1;
    bool Beep = false;
    bool Verified = false;
    QString Text;
    bool Accepted = false;
};

// A double-entry verification over the study's selected records: the operator keys the values
// of the current record again, each typed value runs the acceptance pipeline, which compares it
// with the stored one; a difference goes through the difference dialog. Rules are evaluated on the
// stored record, which is the study's current record. The forms forward keys and draw what it
// holds; the engine works without a screen.
class TVerificationSession
{
public:
    TVerificationSession(const TVerificationPolicy &policy, TEntryServices &services,
                         TVerificationDifferences &differences);
    ~TVerificationSession();
    TVerificationSession(const TVerificationSession &) = delete;
    TVerificationSession &operator=(const TVerificationSession &) = delete;

    // Opens on the first selected record. chosen: the choice of variables (page style; a
    // variable past its end is not chosen); selectionVariable: the variable that locates
    // records. False, with "No hay registros a validar" under the program's title, when no
    // record is selected.
    bool Open(const std::vector<bool> &chosen = {}, int selectionVariable = -1);
    // Stores the keyed rows when asked; the rows are freed.
    void Close(bool store);
    bool IsOpen() const { return m_open; }

    // --- what the form draws ---
    const std::vector<TVerificationRow> &Rows() const { return m_rows; }
    int CurrentRow() const { return m_currentRow; }
    int CurrentVariable() const;
    bool IsChosen(int variable) const;
    // The row's text as shown (code form).
    QString RowText(int row) const;
    // The current record's stored value of the row's variable.
    QString StoredText(int row) const;
    QString RecordNumberText() const;
    const TEntryEditor &Editor() const { return m_editor; }
    int ErrorCountVariable() const { return m_errorCountVariable; }
    int SelectionVariable() const { return m_selectionVariable; }
    // The variables the session keys: those that existed when it opened.
    int VariableCount() const { return m_variableCount; }
    const TVerificationPolicy &Policy() const { return m_policy; }
    // Rows whose text changed since the form last asked; the form redraws them.
    std::vector<int> TakeChangedRows();

    // The editor holds text the operator typed (or chose in the code list), or a value an
    // acceptance stopped at, that no acceptance has taken: what the row showed on arrival and a
    // date waiting for its next part are not such text.
    bool EditorHoldsTypedText() const;

    // --- from the form ---
    void SelectRow(int row);
    // The editor's text as the operator typed it.
    void SetEditorText(const QString &text);
    bool KeyPressed(TEntryKey key);
    TTypedCharacter CharacterTyped(QChar c);

    // --- operations ---
    bool AcceptValue();
    bool StoreRecord();
    // "&Aceptar" and "&Cerrar": the text typed into the editor goes through the acceptance
    // first, then the keyed rows are stored. False when the acceptance did not take the text:
    // nothing is stored and the editor stays on its row.
    bool AcceptTypedTextAndStore();
    void FirstRecord();
    void PreviousRecord();
    void NextRecord();
    void LastRecord();
    // Stores the record, then goes to the selected record whose selection variable reads the
    // text exactly; false when there is none or the text typed into the editor was not taken
    // (the record stays).
    bool LocateRecord(const QString &text);
    // The locate text read as an integer stepped by -1 or +1 within the selection count; the
    // new text, or the text unchanged when no step is made.
    QString StepLocateText(const QString &text, int step);

    static constexpr int HelpContext = 1028;

private:
    TVariable *VariableAt(int variable) const;
    int NearestChosenRow(int row, int step) const;
    int NextRowAfter(int row) const { return NearestChosenRow(row, 1); }
    int PreviousRowBefore(int row) const { return NearestChosenRow(row, -1); }
    int FirstRow() const { return NearestChosenRow(-1, 1); }
    int RowOfVariableAtLeast(int variable, int afterRow) const;
    void SetRowText(int row, const QString &text, bool verified, bool accepted = false);
    void LoadRecord();
    void BeginRowEditing();
    void MoveToSelected(bool (*move)());
    void EndRecord();
    void AdvanceTo(int target);
    bool AcceptValueSteps();
    // Before the record is stored or left: text typed into the editor and not yet accepted goes
    // through the acceptance as Enter takes it (a list typed item by item is taken as complete).
    // False when the acceptance refused it or waits for the rest of a date: the editor stays on
    // the row. A record the acceptance ends is left to the caller to store and leave.
    bool AcceptTypedText();
    QString QuotedName(int variable) const;
    TKeypadField KeypadFieldOf(int variable) const;
    void SetEditor(const QString &text, bool selectAll);

    TVerificationPolicy m_policy;
    TEntryServices &m_services;
    TAcceptance m_acceptance;
    std::vector<TVerificationRow> m_rows;
    std::vector<bool> m_chosen;
    std::vector<int> m_changedRows;
    TEntryEditor m_editor;
    // The editor's text as the engine placed it: the row's text on arrival, or a date waiting
    // for its next part. The operator's typing, and a value an acceptance stopped at, differ.
    QString m_placedEditorText;
    bool m_open = false;
    bool m_accepting = false;
    // An acceptance run before a store (the row is left): the end of the record it reaches is
    // the caller's.
    bool m_recordEndLeftToCaller = false;
    int m_currentRow = -1;
    int m_selectionVariable = -1;
    int m_errorCountVariable = -1;
    int m_variableCount = 0;
};
