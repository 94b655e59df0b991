// brimsel, the uninstall program: removes the program's settings and file type, and reports on
// standard error what it could not remove.

#include "install/DesktopFileType.h"
#include "install/Uninstall.h"
#include "platform/ConfigDir.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

using namespace vexaldrin::install;

int main(int argc, char **argv)
{
    // No window: when everything is removed there is nothing to show, and when something could
    // not be removed the package's scripts and terminals read the reason on standard error.
    vexaldrin::ResolveConfigDirAtStart(QDir::currentPath());
    QCoreApplication app(argc, argv);
    // Run by root from the package's folder (the package's scripts) the file type is the whole
    // machine's; any other install's is its user's.
    return RunUninstallProgram(DesktopDataDirOfThisProgram(geteuid() == 0), true);
}
