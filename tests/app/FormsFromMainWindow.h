#pragma once

// A fixture for the forms as an operator opens them: the program started on a study file of the
// test's own, each form opened from the main window by its keys, boxes recorded, modal forms and
// dialogs handled while they are open.

#include "EntryFromMainWindow.h"

#include <Qt>

#include <functional>

class TEntryFormBase;

namespace vexaldrin::test {

class FormsFromMainWindow : public EntryFromMainWindow
{
protected:
    // Presses the key that opens an entry form ("&Registrar" Ctrl+R, "&Modificar" Ctrl+M) and runs
    // the script while the form is open; the script closes the form with its keys.
    void InEntryForm(Qt::Key key, const std::function<void(TEntryFormBase &)> &script)
    {
        InForm(key, script);
    }

    // In the choice of variables to verify: every variable chosen, and "&Aceptar".
    void ExpectEveryVariableChosenToVerify();
};

} // namespace vexaldrin::test
