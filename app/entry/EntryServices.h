#pragma once

// TEntryServices: what the entry engine asks of the desktop (dialogs, sounds, help, main window),
// and the do-nothing set for forms that have none.

#include <QString>

// What the entry engine asks of the desktop: its dialogs, sounds, help and the main window.
// The forms install the real ones; tests install recorders. Message boxes go through the
// program's message-box service (platform/MessageBoxes.h).

// What the record search dialog gives back.
struct TSearchRequest
{
    QString Condition;
    int Start = 0;        // 0 from the beginning, 1 from the current record, 2 from the end
    bool Forward = true;
};

class TEntryServices
{
public:
    virtual ~TEntryServices() = default;

    // The undefined-code dialog in mode 1 ("&No aceptar", "&Aceptar") or 2 ("&No aceptar",
    // "A&ceptar y añadir"); true when the value is accepted.
    virtual bool AskUndefinedCode(int mode, const QString &codeLabel, const QString &variableLabel,
                                  const QString &kindLabel) = 0;
    // The code list popup for the variable, preselecting what the code text holds; true with
    // the chosen values (code form) in chosen.
    virtual bool ChooseFromCodeList(int variable, const QString &codeText, QString &chosen) = 0;
    // The record search dialog, opened with the last request; false when cancelled.
    virtual bool AskSearch(TSearchRequest &request) = 0;
    // The message beep (type 7), the system's default beep and the form's sound file.
    virtual void MessageBeep() = 0;
    virtual void DefaultBeep() = 0;
    virtual void PlaySoundFile() = 0;
    // The system's simple beep; the message beep unless the desktop has its own.
    virtual void SimpleBeep() { MessageBeep(); }
    virtual void ShowHelp(int context) = 0;
    virtual void BackupToFloppy() = 0;
    virtual void ShowVariableProperties(int variable) = 0;
    // The main window's selection status and the data grid window.
    virtual void UpdateSelectionStatus() = 0;
    virtual void RebuildGrid() = 0;
};

// Answers no dialog and does nothing: for a form that has none of these.
class TNoEntryServices : public TEntryServices
{
public:
    bool AskUndefinedCode(int, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool ChooseFromCodeList(int, const QString &, QString &) override { return false; }
    bool AskSearch(TSearchRequest &) override { return false; }
    void MessageBeep() override {}
    void DefaultBeep() override {}
    void PlaySoundFile() override {}
    void ShowHelp(int) override {}
    void BackupToFloppy() override {}
    void ShowVariableProperties(int) override {}
    void UpdateSelectionStatus() override {}
    void RebuildGrid() override {}
};
