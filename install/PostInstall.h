#pragma once

// TPostInstall: the post-install work, the shared settings file, the help alias and the study file
// type, in the steps the waiting window runs.

#include "install/InstallCommandLine.h"

#include <QString>

namespace vexaldrin::install {

// Name of the shared settings file, and of the file that keeps the database aliases; both live
// in the settings folder (the counterpart of the Windows folder).
inline constexpr QLatin1StringView kSharedSettingsFileName("vexaldrin6.ini");
inline constexpr QLatin1StringView kAliasesFileName("aliases.ini");
inline constexpr QLatin1StringView kHelpAliasName("QRNHELP");

// The application's title while the post-install program runs.
QString PostInstallTitle();

// Keys of the study file type under HKEY_CLASSES_ROOT.
inline constexpr QLatin1StringView kStudyExtensionKey(".kvt");
inline constexpr QLatin1StringView kStudyFileTypeKey("ArchivosQRN6");

// The work of the post-install program, in the steps the waiting window runs.
class TPostInstall
{
public:
    // desktopDataDir: where the desktop's file type goes (see DesktopDataDir); refreshDesktop:
    // whether the desktop's caches are rebuilt afterwards.
    TPostInstall(const TInstallCommandLine &commandLine, QString desktopDataDir,
                 bool refreshDesktop);

    const QString SourceDir;
    const QString DestDir;
    // The settings folder with a trailing "/".
    const QString WindowsDir;

    // Every step in order; failures are ignored, as an installer cannot do anything about them.
    void Run();

    // Copies vexaldrin6.ini from SourceDir to WindowsDir when missing there or of another
    // version ("Ver" of section "Version"); the copy is made readable by everyone.
    void InstallSharedSettingsFile();
    // The study file type under HKEY_CLASSES_ROOT and the database driver values under
    // HKEY_LOCAL_MACHINE (only where their keys already exist).
    void UpdateRegistrySettings();
    // Adds the alias "QRNHELP" for DestDir unless it is there already.
    void CreateHelpAlias();
    // The study file type on the desktop.
    void RegisterDesktopFileType();

private:
    QString m_desktopDataDir;
    bool m_refreshDesktop;
};

// Whether the post-install program's waiting window can be seen: a display is at hand and Qt is
// not told to draw nowhere (QT_QPA_PLATFORM "offscreen" or "minimal", as the package's scripts
// ask).
bool WaitingWindowCanBeSeen();

// The post-install program where its waiting window cannot be seen: the same work without the
// window. Gives the application its title; the program's exit code.
int RunPostInstallWithoutWindow(const TInstallCommandLine &commandLine,
                                const QString &desktopDataDir, bool refreshDesktop);

} // namespace vexaldrin::install
