#pragma once

// The settings folder, where the settings store and win.ini live.

#include <QString>

namespace vexaldrin {

// Folder that holds the per-user settings store and win.ini: $VEXALDRIN_CONFIG_DIR, else
// $XDG_CONFIG_HOME/vexaldrin, else ~/.config/vexaldrin. Read afresh on every call so that
// tests and a second process can point it elsewhere.
QString ConfigDir();

// Absolute path of a file inside ConfigDir().
QString ConfigFilePath(const QString &fileName);

} // namespace vexaldrin
