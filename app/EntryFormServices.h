#pragma once

// The desktop's side of the entry engine: the dialogs, sounds, help and main-window calls the
// record and verification forms give it.

#include "app/entry/EntryServices.h"

class QWidget;

// What the entry forms give the entry engine on the desktop: the undefined-code dialog, the
// code list popup beside the field being typed, the record search dialog, the variable
// properties, the sounds, and the main window's selection status and data grid.
class TEntryFormServices : public TEntryServices
{
public:
    // columnCodeSwitch: the program was started with "-CC-" (the search dialog's calculator).
    explicit TEntryFormServices(bool columnCodeSwitch = false);

    bool AskUndefinedCode(int mode, const QString &codeLabel, const QString &variableLabel,
                          const QString &kindLabel) override;
    // Placed beside the widget that has the focus: the editor of the field being typed.
    bool ChooseFromCodeList(int variable, const QString &codeText, QString &chosen) override;
    bool AskSearch(TSearchRequest &request) override;
    void MessageBeep() override;
    void DefaultBeep() override;
    // The program folder's "ding.wav".
    void PlaySoundFile() override;
    void ShowHelp(int context) override;
    void BackupToFloppy() override;
    void ShowVariableProperties(int variable) override;
    void UpdateSelectionStatus() override;
    void RebuildGrid() override;

private:
    // The window the dialogs belong to: the active modal form.
    static QWidget *DialogOwner();

    bool m_columnCodeSwitch = false;
};
