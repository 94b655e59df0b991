#pragma once

// TFormSession: what a record form needs of the session it runs (rows, editor, keys, buttons),
// shared by record entry and verification.

#include "platform/LanguageDictionary.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The editor placed over the current row, as the form shows it.
struct TEntryEditor
{
    QString Text;
    int Caret = 0;
    int SelectionStart = 0;
    int SelectionLength = 0;
    int MaxLength = 0;

    // The text with the caret at its end, all of it selected when asked.
    void Show(const QString &text, bool selectAll)
    {
        Text = text;
        Caret = int(text.size());
        SelectionStart = selectAll ? 0 : Caret;
        SelectionLength = selectAll ? Caret : 0;
    }
};

enum class TEntryKey
{
    Enter,
    Down,
    AltDown,
    CtrlDown,
    Up,
    CtrlUp,
    PageDown,
    PageUp,
    CtrlHome,
    CtrlEnd,
    F6,
    F11,
    F12,
};

// What the form does with a typed character.
enum class TTypedCharacter
{
    Insert,          // inserted as typed
    InsertSemicolon, // inserted as ";"
    Consumed,        // the engine acted on it; nothing is inserted
};

// The nearest row after `row` (step 1) or before it (step -1), among `count` rows, that `keyed`
// takes; -1 when none.
int NearestRow(int row, int step, int count, const std::function<bool(int)> &keyed);

// Which record buttons are enabled.
struct TRecordButtons
{
    bool First = false;
    bool Previous = false;
    bool Next = false;
    bool Last = false;
    bool NewRecord = false;
    bool Delete = false;
    bool SearchAgain = false;
};

// What the forms show beside each row's text.
enum class TValueColumn
{
    CodeNames,   // the names of the codes the text selects
    StoredValue, // the record's stored value (verification)
    None,
};

// What a record form needs of the session it runs: the rows to draw, the current row and its
// editor, the keys and typing, and the buttons. Record entry and double-entry verification both
// run through the same grid and page forms; what differs between them lives in the session.
class TFormSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TFormSession() override;

    // --- the form's own texts and buttons ---
    virtual QString Caption() const = 0;
    virtual QString AcceptCaption() const
    {
        return vexaldrin::Translate(QStringLiteral("&Aceptar"));
    }
    // New and delete record, search, backup and "&Cancelar": the entry forms' own buttons.
    virtual bool HasEntryButtons() const { return true; }
    // The page form's layout (0 flowing, 1 one field per line, 2 framed boxes) when the session
    // fixes it, else -1.
    virtual int FixedPageLayout() const { return -1; }
    virtual void SetLayout(int layout) { (void)layout; }
    // 1 when the form was opened for new records, 0 for correcting stored ones.
    virtual void SetEntryMode(int mode) { (void)mode; }

    virtual bool IsOpen() const = 0;
    // The form is closing: the rows are freed.
    virtual void Close() = 0;
    // "&Aceptar": true when the form may close.
    virtual bool AcceptAndClose() = 0;
    // Escape, "&Cancelar" or the close box: true when the form may close without storing (the
    // session may ask first).
    virtual bool MayCloseWithoutStoring() { return true; }
    // The form is about to drop the values typed into the shown record (the page is built
    // anew): true when it may (the session may ask first).
    virtual bool MayDropTypedValues() { return true; }

    // --- what the form draws ---
    virtual int RowCount() const = 0;
    // The variable of a row, -1 for a page separator.
    virtual int RowVariable(int row) const = 0;
    // The row's text as drawn (code form); a separator's caption.
    virtual QString RowText(int row) const = 0;
    // Whether the row takes room on the page.
    virtual bool RowShown(int row) const { (void)row; return true; }
    virtual TValueColumn ValueColumn() const { return TValueColumn::CodeNames; }
    virtual QString StoredText(int row) const { (void)row; return QString(); }
    // Whether the page form's value label of a row shows the names of the codes its text
    // selects where the value column is the stored value: in verification, once a value was
    // accepted in the row.
    virtual bool RowShowsCodeNames(int row) const { (void)row; return false; }
    // The grid form's column headers; their number is the grid's column count.
    virtual QStringList GridColumnCaptions() const
    {
        return {QString(), vexaldrin::Translate(QStringLiteral("Valores/Códigos")),
                vexaldrin::Translate(QStringLiteral("Nombre de códigos"))};
    }
    virtual int CurrentRow() const = 0;
    virtual int CurrentVariable() const = 0;
    virtual QString RecordNumberText() const = 0;
    virtual TRecordButtons Buttons() const = 0;
    virtual const TEntryEditor &Editor() const = 0;
    virtual bool BackupButtonVisible() const { return false; }
    virtual bool KeypadColumnVisible() const { return false; }
    virtual QString KeypadColumnLabel() const { return QString(); }

    // --- the grid form's combo for text variables with codes ---
    // Whether the row (the current one) is typed in the combo that collects several values.
    virtual bool IsComboRow(int row) const { (void)row; return false; }
    virtual bool ComboRow() const { return false; }
    // The values the combo offers.
    virtual QStringList ComboItems() const { return {}; }
    // What the code-name column shows for a combo row.
    virtual QString ComboCodeNames(int row) const { (void)row; return QString(); }
    // A key pressed in the editor (Delete drops the values a combo collected).
    virtual void ComboKey(bool deleteKey) { (void)deleteKey; }

    // --- from the form ---
    // The user made a row current (a cell selected, a field focused).
    virtual void SelectRow(int row) = 0;
    // The editor's text as the user typed it, with the caret where it stands (-1: at the end).
    virtual void EditorTextTyped(const QString &text, int caret = -1) = 0;
    // The caret or selection moved.
    virtual void EditorSelectionChanged(int caret, int selectionStart, int selectionLength) = 0;
    // A key of the editor; true when the session acted on it.
    virtual bool KeyPressed(TEntryKey key) = 0;
    // A typed character (Enter is '\r', Backspace '\b').
    virtual TTypedCharacter CharacterTyped(QChar c) = 0;
    // The form got the focus: editing begins on the current row.
    virtual void PostBeginRowEditing() = 0;
    // Runs now what waits for the event that caused it to end (the editor set up on a row just
    // made current), so that the next key or edit is handled by the row it was typed for.
    virtual void RunPendingRequests() {}

    // --- the buttons ---
    virtual void FirstRecord() = 0;
    virtual void PreviousRecord() = 0;
    virtual void NextRecord() = 0;
    virtual void LastRecord() = 0;
    virtual void NewRecord() {}
    virtual void DeleteRecord() {}
    virtual void ShowProperties() = 0;
    virtual void SearchRecords() {}
    virtual void SearchNext() {}
    virtual void SearchPrevious() {}
    virtual void BackupNow() {}
    virtual void Help() = 0;
    // The record shown is loaded again (the page was built anew).
    virtual void ReloadRecord() = 0;

signals:
    // Requests ran after the event that caused them: the current row, the editor or the rows
    // may have changed.
    void RequestsRan();
};
