// The uninstall work: removing the program's settings key, the extension keys, and the desktop's
// file type.

#include "install/Uninstall.h"

#include "install/DesktopFileType.h"
#include "install/PostInstall.h"
#include "platform/ProgramKeys.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace vexaldrin::install {

namespace {

// The other extension key an uninstall removes, after the study extension.
constexpr QLatin1StringView kTableExtensionKey(".tab");

// Deletes a key with its subtree when it is there; false when it is there and stays.
bool DeleteKeyIfPresent(SettingsRoot root, const QString &key)
{
    return !SettingsStore::KeyExists(root, key) || SettingsStore::DeleteKey(root, key);
}

// The extension key belongs to whichever program registered last; it is ours only while its
// default value still names our file type.
bool StudyExtensionIsOurs()
{
    const auto value = SettingsStore::ReadValue(SettingsRoot::ClassesRoot, kStudyExtensionKey,
                                                QString());
    return value && value->IsString() && value->text == kStudyFileTypeKey;
}

} // namespace

QString UninstallTitle()
{
    return QStringLiteral("Proceso de desinstalación de Zelvan Vexaldrin V6");
}

bool RunUninstall(const QString &desktopDataDir, bool refreshDesktop, QString *errorText)
{
    const auto fail = [&](const QString &what) {
        if (errorText)
            *errorText = what;
        return false;
    };

    if (!DeleteKeyIfPresent(SettingsRoot::LocalMachine, kProgramSettingsKey))
        return fail(QStringLiteral("No se ha podido borrar la clave HKEY_LOCAL_MACHINE\\") +
                    kProgramSettingsKey);
    if (StudyExtensionIsOurs() &&
        !DeleteKeyIfPresent(SettingsRoot::ClassesRoot, kStudyExtensionKey))
        return fail(QStringLiteral("No se ha podido borrar la clave HKEY_CLASSES_ROOT\\") +
                    kStudyExtensionKey);
    if (!DeleteKeyIfPresent(SettingsRoot::ClassesRoot, kTableExtensionKey))
        return fail(QStringLiteral("No se ha podido borrar la clave HKEY_CLASSES_ROOT\\") +
                    kTableExtensionKey);
    if (!RemoveDesktopFileType(desktopDataDir))
        return fail(QStringLiteral("No se han podido borrar los ficheros de ") + desktopDataDir);
    if (refreshDesktop)
        RefreshDesktopDatabases(desktopDataDir);
    return true;
}

int RunUninstallProgram(const QString &desktopDataDir, bool refreshDesktop)
{
    // A program without a window: its title is the application's name, which its report
    // carries.
    QCoreApplication::setApplicationName(UninstallTitle());
    QString error;
    if (RunUninstall(desktopDataDir, refreshDesktop, &error))
        return 0;
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << error << '\n';
    return 1;
}

} // namespace vexaldrin::install
