// Choosing the record entry form by the study's recording type and size, and running it modally
// on a record.

#include "app/EntryLauncher.h"

#include "app/EntryFormServices.h"
#include "app/FRPrinc.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/entry/EntrySession.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Messages.h"
#include "model/study/Propietats.h"
#include "platform/LanguageDictionary.h"

#include <QApplication>

// The grid is chosen for type 3, for more than 500 variables with any type but 0, or for more than
// 1000 with any type: type 0 with 800 variables gives Page, type 1 with 800 gives Grid, and type 0
// with 1001 gives Grid.
TEntryFormStyle ChooseEntryFormStyle(int recordingType, int variableCount)
{
    if (recordingType == 3 || (variableCount > 500 && recordingType != 0) || variableCount > 1000)
        return TEntryFormStyle::Grid;
    return TEntryFormStyle::Page;
}

TEntryFormStyle DataGridEntryFormStyle(int recordingType)
{
    // Here only type 3 gives the grid, whatever the variable count.
    return recordingType == 3 ? TEntryFormStyle::Grid : TEntryFormStyle::Page;
}

void RunEntryForm(QWidget *owner, TEntryFormStyle style, int record, bool newRecords)
{
    // Nothing opens while the study is locked or has no variables.
    if (StudyLocked() || StudyVariableCount() == 0)
        return;
    const TFormPrinc *main = FormPrinc();
    const bool columnCodeSwitch = main && main->ColumnCodeSwitch();
    const int recordingType = CurrentStudy()->Properties().TipusGrav;
    TEntryFormServices services(columnCodeSwitch);
    const bool grid = style == TEntryFormStyle::Grid;
    // The session lives in this frame and the forms take it by reference; each form is scoped to
    // its branch, so it is destroyed before Close.
    TEntrySession session(grid ? TEntryPolicy::GridForm() : TEntryPolicy::PageForm(), services);
    session.SetMainWindowCalcCentre(columnCodeSwitch);
    session.SetLayout(recordingType);
    // A failed open returns before any form is made, and Close is not called.
    if (!session.Open(record))
        return;
    if (grid) {
        TformRegDat form(owner, session, newRecords ? 1 : 0);
        // The notice is shown only when the grid was chosen by size, not by type 3.
        if (recordingType != 3)
            ShowInfoBox(vexaldrin::Translate(QStringLiteral("Debido al elevado número de variables "
                                                            "existente,\rse utilizará la grabación "
                                                            "estándar con rejilla.")),
                        vexaldrin::Translate(TEntryFormBase::Caption));
        form.exec();
    } else {
        TFormRegDatNuevo form(owner, session, recordingType);
        form.exec();
    }
    session.Close();
    // The keyboard goes back to the window the form was opened from, also where the desktop
    // does not hand it back by itself.
    if (owner && !QApplication::activeWindow())
        owner->activateWindow();
}
