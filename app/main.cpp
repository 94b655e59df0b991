// The program's start: checks for a display, installs the desktop services the core calls, and
// shows the main window.

#include "app/FRBarPro.h"
#include "app/FRMemoInfo.h"
#include "app/FRPrinc.h"
#include "app/FRSelIdioma.h"
#include "app/Help.h"
#include "app/QtFileDialogs.h"
#include "app/QtMessageBoxes.h"
#include "app/QtPictureDecoder.h"
#include "app/QtSound.h"
#include "expr/Evaluador.h"
#include "model/study/Estudi.h"
#include "platform/CommandLine.h"
#include "platform/ConfigDir.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Without a display Qt would abort inside the application's constructor; say why instead.
bool DisplayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (!DisplayAvailable()) {
        std::fputs("Vexaldrin is a desktop program and needs a display: set DISPLAY (or "
                   "WAYLAND_DISPLAY, or QT_QPA_PLATFORM) and start it again.\n",
                   stderr);
        return 1;
    }
    const QString startFolder = QDir::currentPath();
    // The settings folder named relative to where the program was started stays that folder
    // after the program moves to its own folder.
    vexaldrin::ResolveConfigDirAtStart(startFolder);
    QApplication app(argc, argv);
    QDir::setCurrent(ProgramFolder());

    // The desktop's services, installed for the run and taken away before the application
    // object goes.
    TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    QtMessageBoxService boxes;
    vexaldrin::ScopedMessageBoxService boxesInstalled(&boxes);
    QtProgressSink progress;
    vexaldrin::ScopedProgressSink progressInstalled(&progress);
    QtInformationMemoSink memo;
    vexaldrin::ScopedInformationMemoSink memoInstalled(&memo);
    QtPictureDecoder pictures;
    vexaldrin::ScopedPictureDecoder picturesInstalled(&pictures);
    QtLanguageChoiceService languageChoice;
    vexaldrin::ScopedLanguageChoiceService languageChoiceInstalled(&languageChoice);
    QtFileDialogs dialogs;
    vexaldrin::ScopedFileDialogService dialogsInstalled(&dialogs);
    QtHelpViewer help;
    vexaldrin::ScopedHelpViewer helpInstalled(&help);
    QtSoundService sound;
    vexaldrin::ScopedSoundService soundInstalled(&sound);

    // A study file named by bytes that are not UTF-8 is opened while its name is at hand.
    TFormPrinc mainWindow(vexaldrin::ProgramArguments(argc, argv), startFolder);
    mainWindow.showMaximized();
    return app.exec();
}
