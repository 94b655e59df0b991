#pragma once

// The settings folder, where the settings store and win.ini live.

#include <QString>

namespace vexaldrin {

// Folder that holds the per-user settings store and win.ini: $VEXALDRIN_CONFIG_DIR, else
// $XDG_CONFIG_HOME/vexaldrin, else ~/.config/vexaldrin. A relative $XDG_CONFIG_HOME is no
// folder, as the XDG rules have it, and is passed over. Read afresh on every call so that tests
// and a second process can point it elsewhere.
QString ConfigDir();

// Absolute path of a file inside ConfigDir().
QString ConfigFilePath(const QString &fileName);

// Makes a relative $VEXALDRIN_CONFIG_DIR absolute against the folder the program was started
// in, so that it names the same folder after the program changes its current folder. Every
// program calls it once at start, before anything reads the settings.
void ResolveConfigDirAtStart(const QString &startFolder);

} // namespace vexaldrin
