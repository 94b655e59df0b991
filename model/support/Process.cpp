// Running another program in its own folder and waiting for it to end.

#include "model/support/Process.h"

#include "platform/ProcessRunner.h"

#include <QFileInfo>

bool RunAndWait(const QString &programFile, const QStringList &arguments)
{
    // A bare program name has no folder of its own: it runs in the current one.
    if (!programFile.contains(QLatin1Char('/')))
        return vexaldrin::RunProcessAndWait(programFile, arguments, QString());
    const QFileInfo info(programFile);
    return vexaldrin::RunProcessAndWait(info.absoluteFilePath(), arguments, info.absolutePath());
}
