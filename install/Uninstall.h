#pragma once

// Removing what the program and its post-install program left in the settings and on the desktop.

#include <QString>

namespace vexaldrin::install {

// The application's title while the uninstall program runs.
QString UninstallTitle();

// Removes what the program and its post-install program left in the settings store and on the
// desktop: the program's settings key with everything below it (other keys under its parent
// stay), the extension key ".kvt" while it still names this program's file type, the extension
// key ".tab", each with its subtree, and the desktop's file type under desktopDataDir. The file
// type key "ArchivosQRN6", the help alias and the shared settings file stay, as an uninstall has
// always left them. Keys and files that are not there are skipped. On the first failure the rest
// is left, and the failure is described in errorText (when given).
bool RunUninstall(const QString &desktopDataDir, bool refreshDesktop,
                  QString *errorText = nullptr);

// The uninstall program: gives the application its title, removes everything as RunUninstall
// does and, when something could not be removed, reports it on standard error after the title.
// The program's exit code: 0, or 1 when something stays.
int RunUninstallProgram(const QString &desktopDataDir, bool refreshDesktop);

} // namespace vexaldrin::install
