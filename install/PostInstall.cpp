// TPostInstall: copying the shared settings file, writing the program's settings, the help alias
// and the study file type.

#include "install/PostInstall.h"

#include "install/DesktopFileType.h"
#include "platform/ConfigDir.h"
#include "platform/FileCopy.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace vexaldrin::install {

namespace {

// One value the program needs in the database engine's driver settings: the key path under
// HKEY_LOCAL_MACHINE, the value's name, and the string it must hold. UpdateRegistrySettings writes
// it only where the key already exists and the stored string differs.
struct TDriverValue
{
    QLatin1StringView key;
    QLatin1StringView name;
    QLatin1StringView text;
};

// The database engine's driver settings the program needs; keys that do not exist are left
// alone, so a machine without the engine is not touched.
constexpr std::array<TDriverValue, 4> kDriverValues = {{
    {QLatin1StringView("SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\MSACCESS\\INIT"),
     QLatin1StringView("DLL32"), QLatin1StringView("IDDA3532.DLL")},
    {QLatin1StringView("SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\DBASE\\INIT"),
     QLatin1StringView("LANGDRIVER"), QLatin1StringView("DB850ES0")},
    {QLatin1StringView("SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\DBASE\\INIT"),
     QLatin1StringView("VERSION"), QLatin1StringView("3.0")},
    {QLatin1StringView(
         "SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\DBASE\\TABLE CREATE"),
     QLatin1StringView("LEVEL"), QLatin1StringView("5")},
}};

// The "Ver" entry of section "Version", or an empty string when the file or the entry is missing.
// Two files that both lack the entry therefore count as the same version.
QString SharedSettingsVersion(const QString &filePath)
{
    return ReadIniValue(filePath, QStringLiteral("Version"), QStringLiteral("Ver"))
        .value_or(QString());
}

} // namespace

// Used as the application's name by RunPostInstallWithoutWindow.
QString PostInstallTitle()
{
    return QStringLiteral("Proceso de instalación de Zelvan Vexaldrin V6");
}

// WindowsDir gets a trailing "/" here, and the command line's folders already end with one
// (InstallFolderValue). Every step can therefore append a file name directly.
TPostInstall::TPostInstall(const TInstallCommandLine &commandLine, QString desktopDataDir,
                           bool refreshDesktop)
    : SourceDir(commandLine.SourceDir),
      DestDir(commandLine.DestDir),
      WindowsDir(ConfigDir() + QLatin1Char('/')),
      m_desktopDataDir(std::move(desktopDataDir)),
      m_refreshDesktop(refreshDesktop)
{
}

bool WaitingWindowCanBeSeen()
{
    // QT_QPA_PLATFORM may carry options after a colon. Only the name before it counts:
    // "offscreen:fontengine=freetype" gives "offscreen", and "xcb" stays "xcb".
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    // With no platform forced, the window counts as visible only when DISPLAY or WAYLAND_DISPLAY
    // is set and non-empty.
    if (platform.isEmpty())
        return !qEnvironmentVariableIsEmpty("DISPLAY") ||
               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Any other forced platform counts as able to show the window, even without a display
    // variable.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int RunPostInstallWithoutWindow(const TInstallCommandLine &commandLine,
                                const QString &desktopDataDir, bool refreshDesktop)
{
    // The title is set before the work. The exit code is always 0, because Run reports nothing
    // back.
    QCoreApplication::setApplicationName(PostInstallTitle());
    TPostInstall(commandLine, desktopDataDir, refreshDesktop).Run();
    return 0;
}

void TPostInstall::Run()
{
    // The steps return nothing, so each one runs whatever happened in the one before it.
    InstallSharedSettingsFile();
    UpdateRegistrySettings();
    CreateHelpAlias();
    RegisterDesktopFileType();
}

void TPostInstall::InstallSharedSettingsFile()
{
    // Plain concatenation: for a SourceDir of "/media/cd/", the source is
    // "/media/cd/vexaldrin6.ini".
    const QString source = SourceDir + kSharedSettingsFileName;
    const QString target = WindowsDir + kSharedSettingsFileName;
    // The Windows folder always exists; the settings folder may not yet on a fresh account.
    QDir().mkpath(WindowsDir);
    // The copy is skipped only when the target exists and both versions are equal. A target at
    // "6.1" with a source at "6.2" is replaced. If the source is missing, its version is empty, so
    // an existing target without a version is kept.
    if (QFileInfo::exists(target) &&
        SharedSettingsVersion(target) == SharedSettingsVersion(source))
        return;
    // The copy replaces any existing target and gets mode 0644: owner read and write, group and
    // others read.
    CopyFileReplacing(source, target,
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void TPostInstall::UpdateRegistrySettings()
{
    // For a DestDir of "/opt/v6/" this gives "/opt/v6/vexaldrin", used for both the icon and the
    // open command.
    const QString program = DestDir + QStringLiteral("vexaldrin");
    const QString fileTypeKey = kStudyFileTypeKey;
    // Each entry is a key's default (unnamed) value. The extension points at the type key, which
    // holds the description, the icon (the program with ",0") and the open command, for example
    // "/opt/v6/vexaldrin" "%1" with both parts quoted.
    const std::array<std::pair<QString, QString>, 4> fileTypeValues = {{
        {kStudyExtensionKey, fileTypeKey},
        {fileTypeKey, QStringLiteral("Archivos Zelvan Vexaldrin 6.0")},
        {fileTypeKey + QStringLiteral("\\DefaultIcon"), program + QStringLiteral(",0")},
        {fileTypeKey + QStringLiteral("\\Shell\\Open\\Command"),
         QLatin1Char('"') + program + QStringLiteral("\" \"%1\"")},
    }};
    for (const auto &[key, text] : fileTypeValues) {
        // The first failed write stops the loop, so the entries after it are not written.
        if (!SettingsStore::WriteString(SettingsRoot::ClassesRoot, key, QString(), text))
            break;
    }

    for (const TDriverValue &driver : kDriverValues) {
        if (!SettingsStore::KeyExists(SettingsRoot::LocalMachine, driver.key))
            continue;
        const auto current =
            SettingsStore::ReadValue(SettingsRoot::LocalMachine, driver.key, driver.name);
        // A value of the same name that is not a string is overwritten with the string. The
        // write's result is ignored.
        if (current && current->IsString() && current->text == driver.text)
            continue;
        SettingsStore::WriteString(SettingsRoot::LocalMachine, driver.key, driver.name,
                                   driver.text);
    }
}

void TPostInstall::CreateHelpAlias()
{
    const QString aliases = WindowsDir + kAliasesFileName;
    // An existing section is left as it is, even when its PATH names another folder.
    if (IniSectionExists(aliases, kHelpAliasName))
        return;
    // The settings folder may not exist yet on a fresh account, and the append needs it.
    QDir().mkpath(WindowsDir);
    AppendIniSection(aliases, kHelpAliasName,
                     {{QStringLiteral("TYPE"), QStringLiteral("STANDARD")},
                      {QStringLiteral("PATH"), DestDir},
                      {QStringLiteral("DEFAULT DRIVER"), QStringLiteral("PARADOX")}});
}

void TPostInstall::RegisterDesktopFileType()
{
    // The same program path that UpdateRegistrySettings registers. The desktop caches are rebuilt
    // only when the constructor was told to.
    InstallDesktopFileType(m_desktopDataDir, DestDir + QStringLiteral("vexaldrin"));
    if (m_refreshDesktop)
        RefreshDesktopDatabases(m_desktopDataDir);
}

} // namespace vexaldrin::install
