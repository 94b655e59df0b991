// torquil, the post-install program: reads what the installer passes and runs the post-install
// work under its waiting window, or without it where no window can be seen.

#include "install/DesktopFileType.h"
#include "install/FRPrinc.h"
#include "install/InstallCommandLine.h"
#include "install/PostInstall.h"
#include "platform/ConfigDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

using namespace vexaldrin::install;

int main(int argc, char **argv)
{
    vexaldrin::ResolveConfigDirAtStart(QDir::currentPath());
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<TInstallCommandLine> commandLine = ParseInstallCommandLine(arguments);
    if (!commandLine)
        return 0;
    // Run by root from the package's folder (the package's scripts) the file type is the whole
    // machine's; any other install's is its user's.
    const bool runByRoot = geteuid() == 0;

    // Package scripts and remote shells have no display: the work runs without the window and
    // without the desktop platform, which would ask for a runtime folder (and complain on the
    // installer's output where there is none) that the work never uses.
    if (!WaitingWindowCanBeSeen()) {
        QCoreApplication app(argc, argv);
        return RunPostInstallWithoutWindow(*commandLine, DesktopDataDirOfThisProgram(runByRoot),
                                           true);
    }
    QApplication app(argc, argv);
    return RunPostInstall(*commandLine, DesktopDataDirOfThisProgram(runByRoot), true);
}
