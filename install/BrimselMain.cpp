// brimsel, the uninstall program: removes the program's settings and file type, and reports on
// standard error what it could not remove.

#include "install/DesktopFileType.h"
#include "install/Uninstall.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

using namespace vexaldrin::install;

int main(int argc, char **argv)
{
    // No window: when everything is removed there is nothing to show, and when something could
    // not be removed the package's scripts and terminals read the reason on standard error.
    QCoreApplication app(argc, argv);
    QString error;
    if (RunUninstall(DesktopDataDir(geteuid() == 0), true, &error))
        return 0;
    QTextStream(stderr) << UninstallTitle() << ": " << error << '\n';
    return 1;
}
