// torquil, the post-install program: reads what the installer passes and runs the post-install
// work under its waiting window (offscreen where there is no display).

#include "install/DesktopFileType.h"
#include "install/FRPrinc.h"
#include "install/InstallCommandLine.h"

#include <QApplication>

#include <unistd.h>

using namespace vexaldrin::install;

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<TInstallCommandLine> commandLine = ParseInstallCommandLine(arguments);
    if (!commandLine)
        return 0;

    // Package scripts and remote shells have no display: the same work runs with the waiting
    // window drawn nowhere.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // Run by root (the package's scripts) the file type is the whole machine's.
    return RunPostInstall(*commandLine, DesktopDataDir(geteuid() == 0), true);
}
