#pragma once

// The study file type on the desktop: the mime package and desktop entry that open "*.kvt" files
// with the program.

#include <QString>

namespace vexaldrin::install {

// The desktop's side of the study file type: a shared-mime-info package that names "*.kvt"
// files "application/x-vexaldrin-study", and a desktop entry that opens them with the program.

inline constexpr QLatin1StringView kStudyMimeType("application/x-vexaldrin-study");

// The data folder the two files go to: $XDG_DATA_HOME when it is set, else "/usr/share" for the
// whole machine, else the user's own ~/.local/share.
QString DesktopDataDir(bool wholeMachine);

// Whether the programs of a program folder register the study file type for the whole machine:
// only the package's, run by root. Any other install (into a home folder, another prefix) is
// its user's whoever runs it, so that it never writes over or removes the package's files in the
// machine's data folder.
bool RegistersForWholeMachine(bool runByRoot, const QString &programDir);
// DesktopDataDir for the running program, from its own folder.
QString DesktopDataDirOfThisProgram(bool runByRoot);

// Paths of the two files under a data folder.
QString StudyMimePackagePath(const QString &dataDir);
QString DesktopEntryPath(const QString &dataDir);

// The file contents. The program's path is quoted in Exec as the Desktop Entry rules say, so
// blanks, quotes, "$" and "%" in the folder reach the program unchanged; the entry's icon is
// the one installed beside the program.
QByteArray StudyMimePackage();
QByteArray DesktopEntry(const QString &programPath);

// The Exec value for the program's path followed by the file field code.
QString DesktopExecValue(const QString &programPath);
// A text as a string value of the file format (backslash, line breaks and tabs escaped).
QString DesktopStringValue(const QString &text);
// The program's icon, installed beside the program.
QString ProgramIconPath(const QString &programPath);

// Writes the two files (atomically, folders created as needed); false when one could not be
// written.
bool InstallDesktopFileType(const QString &dataDir, const QString &programPath);
// Deletes the two files; true when none of them is left.
bool RemoveDesktopFileType(const QString &dataDir);

// Rebuilds the desktop's mime and desktop-entry caches of the data folder with
// update-mime-database and update-desktop-database, each when installed.
void RefreshDesktopDatabases(const QString &dataDir);

} // namespace vexaldrin::install
