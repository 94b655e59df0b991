#pragma once

// Removing what the program and its post-install program left in the settings and on the desktop.

#include <QString>

namespace vexaldrin::install {

// The application's title while the uninstall program runs.
QString UninstallTitle();

// Removes what the program and its post-install program left in the settings store and on the
// desktop: the program's settings key with everything below it (other keys under its parent
// stay), the study file type keys while they still name this program, and the desktop's file
// type under desktopDataDir. Keys and files that are not there are skipped. On the first
// failure the rest is left, and the failure is described in errorText (when given).
bool RunUninstall(const QString &desktopDataDir, bool refreshDesktop,
                  QString *errorText = nullptr);

} // namespace vexaldrin::install
