#pragma once

// Copying the current study to removable media, archived when an archiver is registered.

#include <QString>

// Offers to copy the current study, with its data, to removable media (drive "A:", the folder
// of the settings value "UnidadA" of "Internes", chosen in a folder dialog the first time):
// archived as "<study>.zip" when an archiver is registered, else as "<study>.bak". The entry
// forms' save-now command calls it.
void BackupToFloppy();

// The archiver registered in the settings (the command of "WinZip\shell\open\command" of the
// classes root, cut before its last blank), or "NO" when none is registered or the one
// registered is not an absolute path to an existing program.
QString ReadArchiverCommand();

// Forgets the archiver read by the last backup, so that the next one reads it again.
void ForgetArchiverCommand();
