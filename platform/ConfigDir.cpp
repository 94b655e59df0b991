// Finding the settings folder from the environment.

#include "platform/ConfigDir.h"

#include <QDir>

namespace vexaldrin {

QString ConfigDir()
{
    const QString own = qEnvironmentVariable("VEXALDRIN_CONFIG_DIR");
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return QDir::cleanPath(xdg + QStringLiteral("/vexaldrin"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config/vexaldrin"));
}

QString ConfigFilePath(const QString &fileName)
{
    return ConfigDir() + QLatin1Char('/') + fileName;
}

} // namespace vexaldrin
