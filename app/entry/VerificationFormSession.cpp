// TVerificationFormSession: the rows, editor, keys and buttons of the record forms, forwarded to
// the verification session.

#include "app/entry/VerificationFormSession.h"

#include "app/entry/VerificationSession.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "platform/LanguageDictionary.h"

// Only references are held, so the verification session and the services must outlive this form
// session; nothing is opened here, because the caller opens the verification session.
TVerificationFormSession::TVerificationFormSession(TVerificationSession &session,
                                                   TEntryServices &services, QObject *parent)
    : TFormSession(parent), m_session(session), m_services(services)
{
}

QString TVerificationFormSession::Caption() const
{
    // Both captions come from the session's policy, so the grid and page forms differ here only
    // through TVerificationPolicy::GridForm and PageForm.
    return m_session.Policy().Caption;
}

QString TVerificationFormSession::AcceptCaption() const
{
    return m_session.Policy().CloseCaption;
}

bool TVerificationFormSession::IsOpen() const
{
    return m_session.IsOpen();
}

void TVerificationFormSession::Close()
{
    // Only the form's button stores; closing the window otherwise leaves the keyed rows.
    m_session.Close(false);
}

bool TVerificationFormSession::AcceptAndClose()
{
    // The session is not closed here. False means the typed text was not taken and nothing was
    // stored.
    return m_session.AcceptTypedTextAndStore();
}

int TVerificationFormSession::RowCount() const
{
    return int(m_session.Rows().size());
}

int TVerificationFormSession::RowVariable(int row) const
{
    const auto &rows = m_session.Rows();
    // A row out of range gives -1, the same value a separator row carries, so callers treat both
    // as having no variable.
    return row >= 0 && row < int(rows.size()) ? rows[std::size_t(row)].Variable : -1;
}

QString TVerificationFormSession::RowText(int row) const
{
    return m_session.RowText(row);
}

bool TVerificationFormSession::RowShown(int row) const
{
    const int variable = RowVariable(row);
    // Separators are always shown. In grid style IsChosen holds for every variable the session
    // keys, so only the page form's choice hides rows.
    return variable < 0 || m_session.IsChosen(variable);
}

TValueColumn TVerificationFormSession::ValueColumn() const
{
    // The stored-value column appears only when the study's VerifyShowStored property is nonzero.
    return CurrentStudy()->Properties().VerifyShowStored != 0 ? TValueColumn::StoredValue
                                                              : TValueColumn::None;
}

QString TVerificationFormSession::StoredText(int row) const
{
    return m_session.StoredText(row);
}

bool TVerificationFormSession::RowShowsCodeNames(int row) const
{
    const auto &rows = m_session.Rows();
    // Only rows whose text the operator keyed and accepted qualify. Loaded defaults, separators
    // and rows a jump marked "-" all have Accepted false.
    return row >= 0 && row < int(rows.size()) && rows[std::size_t(row)].Accepted;
}

QStringList TVerificationFormSession::GridColumnCaptions() const
{
    // The first caption is empty for the leading column. The third is added under the same test as
    // ValueColumn, so the captions stay in step with the columns drawn.
    QStringList captions{QString(), vexaldrin::Translate(QStringLiteral("Datos a validar"))};
    if (ValueColumn() == TValueColumn::StoredValue)
        captions << vexaldrin::Translate(QStringLiteral("Valor actual"));
    return captions;
}

int TVerificationFormSession::CurrentRow() const
{
    return m_session.CurrentRow();
}

int TVerificationFormSession::CurrentVariable() const
{
    return m_session.CurrentVariable();
}

QString TVerificationFormSession::RecordNumberText() const
{
    return m_session.RecordNumberText();
}

TRecordButtons TVerificationFormSession::Buttons() const
{
    // At either end of the selection a record button loads the same record afresh.
    TRecordButtons buttons;
    // All four buttons stay enabled, whatever the position in the selection.
    buttons.First = buttons.Previous = buttons.Next = buttons.Last = true;
    return buttons;
}

const TEntryEditor &TVerificationFormSession::Editor() const
{
    return m_session.Editor();
}

void TVerificationFormSession::SelectRow(int row)
{
    // The session may move the choice off a separator or an unchosen row onto a neighbouring row.
    m_session.SelectRow(row);
    // The editor and the focus go to the row the user chose.
    emit RequestsRan();
}

void TVerificationFormSession::EditorTextTyped(const QString &text, int caret)
{
    (void)caret; // the caret stays where the user has it
    // Through SetEditorText the text is shown without selecting it, and it is not recorded as
    // engine-placed, so it counts as typed for EditorHoldsTypedText.
    m_session.SetEditorText(text);
}

void TVerificationFormSession::EditorSelectionChanged(int, int, int)
{
    // Nothing in verification depends on the caret.
}

bool TVerificationFormSession::KeyPressed(TEntryKey key)
{
    return m_session.KeyPressed(key);
}

TTypedCharacter TVerificationFormSession::CharacterTyped(QChar c)
{
    return m_session.CharacterTyped(c);
}

void TVerificationFormSession::PostBeginRowEditing()
{
    // Selecting the current row again reruns the session's row setup: the editor is refilled from
    // the row, its maximum length is reset and the arrival beep plays again.
    m_session.SelectRow(m_session.CurrentRow());
    emit RequestsRan();
}

void TVerificationFormSession::FirstRecord()
{
    m_session.FirstRecord();
}

void TVerificationFormSession::PreviousRecord()
{
    m_session.PreviousRecord();
}

void TVerificationFormSession::NextRecord()
{
    m_session.NextRecord();
}

void TVerificationFormSession::LastRecord()
{
    m_session.LastRecord();
}

void TVerificationFormSession::ShowProperties()
{
    // CurrentVariable is -1 on a separator, with no current row, or once the session is closed; no
    // dialog is shown then.
    if (m_session.CurrentVariable() >= 0)
        m_services.ShowVariableProperties(m_session.CurrentVariable());
}

void TVerificationFormSession::Help()
{
    // The help topic is the session's fixed HelpContext, 1028.
    m_services.ShowHelp(TVerificationSession::HelpContext);
}

void TVerificationFormSession::ReloadRecord()
{
    // The verification forms never rebuild their page under a record.
}
