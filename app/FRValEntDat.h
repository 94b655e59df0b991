#pragma once

// TformValEntDat ("validar entrada de datos", verify data entry): the difference dialog of
// double-entry verification.

#include "app/entry/EntryServices.h"
#include "app/entry/VerificationSession.h"

#include <QDialog>

class QLabel;
class QRadioButton;
class QPushButton;

// The verification difference dialog: the recorded and the typed value side by side; the record
// gets the one whose radio button is selected, however the dialog is closed. Three simple beeps
// half a second apart call the operator while the dialog is made, and the message beep just
// before it shows; keys typed meanwhile are dropped when it shows (ExecAnsweredByNewKeys).
class TformValEntDat : public QDialog
{
    Q_OBJECT

public:
    TformValEntDat(QWidget *owner, TEntryServices &sounds, const QString &verificationText,
                   const QString &recordedText, const QString &kindName,
                   const QString &variableName);

    // Shows the dialog modally; true keeps the recorded value.
    static bool Ask(QWidget *owner, TEntryServices &sounds, const QString &verificationText,
                    const QString &recordedText, const QString &kindName,
                    const QString &variableName);

    bool KeepRecorded() const;

    QLabel *labelNomVar = nullptr;
    QRadioButton *radioGra = nullptr;
    QRadioButton *radioVal = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnAyuda = nullptr;

    static constexpr int HelpContext = 1028;
    static constexpr int BeepInterval = 500;

private:
    TEntryServices &m_sounds;
};

// The difference dialog as the verification engine asks for it, owned by the form that is open
// when a difference is found.
class TDialogVerificationDifferences : public TVerificationDifferences
{
public:
    TDialogVerificationDifferences(QWidget *owner, TEntryServices &sounds)
        : m_owner(owner), m_sounds(sounds)
    {
    }
    void SetOwner(QWidget *owner) { m_owner = owner; }
    bool KeepRecorded(const QString &variableName, const QString &kindName,
                      const QString &recorded, const QString &verification) override
    {
        return TformValEntDat::Ask(m_owner, m_sounds, verification, recorded, kindName,
                                   variableName);
    }

private:
    QWidget *m_owner;
    TEntryServices &m_sounds;
};
