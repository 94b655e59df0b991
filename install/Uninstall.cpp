// The uninstall work: removing the program's settings key, the study file type keys while they
// name this program, and the desktop's file type.

#include "install/Uninstall.h"

#include "install/DesktopFileType.h"
#include "install/PostInstall.h"
#include "platform/ProgramKeys.h"
#include "platform/SettingsStore.h"

namespace vexaldrin::install {

namespace {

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
    if (!DeleteKeyIfPresent(SettingsRoot::ClassesRoot, kStudyFileTypeKey))
        return fail(QStringLiteral("No se ha podido borrar la clave HKEY_CLASSES_ROOT\\") +
                    kStudyFileTypeKey);
    if (!RemoveDesktopFileType(desktopDataDir))
        return fail(QStringLiteral("No se han podido borrar los ficheros de ") + desktopDataDir);
    if (refreshDesktop)
        RefreshDesktopDatabases(desktopDataDir);
    return true;
}

} // namespace vexaldrin::install
