#pragma once

// A fixture for the forms as an operator opens them: the program started on a study file of the
// test's own, each form opened from the main window by its keys, boxes recorded, modal forms and
// dialogs handled while they are open.

#include "EntryFromMainWindow.h"

namespace vexaldrin::test {

class FormsFromMainWindow : public EntryFromMainWindow
{
protected:
    // In the choice of variables to verify: every variable chosen, and "&Aceptar".
    void ExpectEveryVariableChosenToVerify();
};

} // namespace vexaldrin::test
