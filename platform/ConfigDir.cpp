// Finding the settings folder from the environment.

#include "platform/ConfigDir.h"

#include <QDir>
#include <QFile>

namespace vexaldrin {

namespace {

// The program's own variable: any non-empty value wins over the XDG folder, and
// ResolveConfigDirAtStart is what turns a relative value into an absolute one.
constexpr const char *kOwnVariable = "VEXALDRIN_CONFIG_DIR";

} // namespace

QString ConfigDir()
{
    const QString own = qEnvironmentVariable(kOwnVariable);
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg + QStringLiteral("/vexaldrin"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config/vexaldrin"));
}

QString ConfigFilePath(const QString &fileName)
{
    return ConfigDir() + QLatin1Char('/') + fileName;
}

void ResolveConfigDirAtStart(const QString &startFolder)
{
    const QString own = qEnvironmentVariable(kOwnVariable);
    // An unset value, or one already absolute, is left as it is, so a second call changes nothing.
    if (own.isEmpty() || QDir::isAbsolutePath(own))
        return;
    // Written back into the process environment, so every later ConfigDir call sees it: "cfg"
    // started in /home/u becomes /home/u/cfg.
    qputenv(kOwnVariable, QFile::encodeName(QDir::cleanPath(QDir(startFolder).absoluteFilePath(own))));
}

} // namespace vexaldrin
