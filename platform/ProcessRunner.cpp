#include "platform/ProcessRunner.h"

#include <QProcess>

namespace vexaldrin {

bool RunProcessAndWait(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

} // namespace vexaldrin
