// The desktop's side of the entry engine: opens the code list, the record search, the variable
// properties and the help, plays the sounds, and refreshes the main window.

#include "app/EntryFormServices.h"

#include "app/FRCodErr.h"
#include "app/FRIrReg.h"
#include "app/FRLisCod.h"
#include "app/FRPrinc.h"
#include "app/FRProVar.h"
#include "app/FRRejilla.h"
#include "app/FloppyBackup.h"
#include "app/Help.h"
#include "model/study/CurrentStudy.h"
#include "model/support/Globals.h"
#include "platform/MessageBoxes.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QRadioButton>
#include <QWidget>

// The switch is kept only for AskSearch, which hands it to the search dialog.
TEntryFormServices::TEntryFormServices(bool columnCodeSwitch) : m_columnCodeSwitch(columnCodeSwitch)
{
}

QWidget *TEntryFormServices::DialogOwner()
{
    // A modal form open at the time, such as the record form run by exec, comes first, so the
    // dialogs stack on it; with none, the active window is used, which may be null.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool TEntryFormServices::AskUndefinedCode(int mode, const QString &codeLabel,
                                          const QString &variableLabel, const QString &kindLabel)
{
    const int answer = AskUndefinedCodeDialog(DialogOwner(), mode, codeLabel, variableLabel, kindLabel);
    // Either an OK or a Yes answer accepts the code; every other answer gives false.
    return answer == vexaldrin::IdOk || answer == vexaldrin::IdYes;
}

bool TEntryFormServices::ChooseFromCodeList(int variable, const QString &codeText, QString &chosen)
{
    // With no focus widget the screen rectangle stays an empty QRect and the popup belongs to
    // DialogOwner instead.
    QWidget *field = QApplication::focusWidget();
    QRect onScreen;
    if (field)
        onScreen = QRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    return ChooseFromCodeListPopup(field ? field->window() : DialogOwner(), variable, codeText,
                                   onScreen, chosen);
}

bool TEntryFormServices::AskSearch(TSearchRequest &request)
{
    // The dialog starts from the request's condition, so a new search begins from the last one.
    TformIrReg dialog(DialogOwner(), request.Condition, m_columnCodeSwitch);
    // A rejected dialog leaves the request unchanged.
    if (dialog.exec() == QDialog::Rejected)
        return false;
    request.Condition = dialog.Condition();
    // Start is 0 for radioPrinc, 1 for radioPosAct and 2 otherwise; with radioPosAct checked, it
    // is 1.
    request.Start = dialog.radioPrinc->isChecked() ? 0 : dialog.radioPosAct->isChecked() ? 1 : 2;
    request.Forward = dialog.radioAdelante->isChecked();
    return true;
}

void TEntryFormServices::MessageBeep()
{
    vexaldrin::CurrentSoundService().MessageBeep();
}

void TEntryFormServices::DefaultBeep()
{
    vexaldrin::CurrentSoundService().DefaultBeep();
}

void TEntryFormServices::PlaySoundFile()
{
    // The file name is appended directly to InstallDir, with no separator added here.
    vexaldrin::CurrentSoundService().PlayFile(InstallDir + QStringLiteral("ding.wav"));
}

void TEntryFormServices::ShowHelp(int context)
{
    ::ShowHelp(context);
}

void TEntryFormServices::BackupToFloppy()
{
    ::BackupToFloppy();
}

void TEntryFormServices::ShowVariableProperties(int variable)
{
    // Modal: it returns once the properties are closed, and it needs a current study.
    TformProVar dialog(DialogOwner(), variable, *CurrentStudy());
    dialog.exec();
}

void TEntryFormServices::UpdateSelectionStatus()
{
    // Without a main window nothing is refreshed.
    if (TFormPrinc *main = FormPrinc())
        main->UpdateSelectionStatus();
}

void TEntryFormServices::RebuildGrid()
{
    // Either lookup may give null, and then no grid is rebuilt.
    if (TFormPrinc *main = FormPrinc())
        if (TformRejilla *grid = main->DataGrid())
            grid->RebuildGrid(false);
}
