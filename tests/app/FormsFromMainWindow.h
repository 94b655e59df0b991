#pragma once

// A fixture for the forms as an operator opens them: the program started on a study file of the
// test's own, each form opened from the main window by its keys, boxes recorded, modal forms and
// dialogs handled while they are open.

#include "ModalDialogAnswerer.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/SoundRecorder.h"

#include <QString>
#include <QTemporaryDir>
#include <Qt>

#include <functional>

class TEstudi;
class TEntryFormBase;

namespace vexaldrin::test {

class FormsFromMainWindow : public MainWindowFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the study that `build` makes to a file of its own (so that no backup copy of an
    // earlier one is offered) and starts the program on it.
    void StartOn(const std::function<void(TEstudi &)> &build);

    // Presses the key that opens an entry form ("&Registrar" Ctrl+R, "&Modificar" Ctrl+M) and runs
    // the script while the form is open; the script closes the form with its keys.
    void InEntryForm(Qt::Key key, const std::function<void(TEntryFormBase &)> &script);

    // In the choice of variables to verify: every variable chosen, and "&Aceptar".
    void ExpectEveryVariableChosenToVerify();

    QTemporaryDir m_files;
    int m_studies = 0;
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    ModalDialogAnswerer answerer;
};

} // namespace vexaldrin::test
