#pragma once

// TVerificationFormSession: a verification session as the grid and page forms run it.

#include "app/entry/FormSession.h"

class TEntryServices;
class TVerificationSession;

// A verification session as the grid and page forms run it: only the record buttons, the
// properties and help; the stored value beside each row; the page form's chosen variables
// alone take room. The verification session is the caller's and is opened by it.
class TVerificationFormSession : public TFormSession
{
    Q_OBJECT

public:
    TVerificationFormSession(TVerificationSession &session, TEntryServices &services,
                             QObject *parent = nullptr);

    TVerificationSession &Verification() { return m_session; }

    QString Caption() const override;
    QString AcceptCaption() const override;
    bool HasEntryButtons() const override { return false; }
    // One field per line.
    int FixedPageLayout() const override { return 1; }

    bool IsOpen() const override;
    void Close() override;
    bool AcceptAndClose() override;

    int RowCount() const override;
    int RowVariable(int row) const override;
    QString RowText(int row) const override;
    bool RowShown(int row) const override;
    TValueColumn ValueColumn() const override;
    QString StoredText(int row) const override;
    bool RowShowsCodeNames(int row) const override;
    QStringList GridColumnCaptions() const override;
    int CurrentRow() const override;
    int CurrentVariable() const override;
    QString RecordNumberText() const override;
    TRecordButtons Buttons() const override;
    const TEntryEditor &Editor() const override;

    void SelectRow(int row) override;
    void EditorTextTyped(const QString &text, int caret = -1) override;
    void EditorSelectionChanged(int caret, int selectionStart, int selectionLength) override;
    bool KeyPressed(TEntryKey key) override;
    TTypedCharacter CharacterTyped(QChar c) override;
    void PostBeginRowEditing() override;

    void FirstRecord() override;
    void PreviousRecord() override;
    void NextRecord() override;
    void LastRecord() override;
    void ShowProperties() override;
    void Help() override;
    void ReloadRecord() override;

private:
    TVerificationSession &m_session;
    TEntryServices &m_services;
};
